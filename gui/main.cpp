#include "gui/shell/application.h"

int main(int argc, char** argv) { return quorvex::gui::run_window_program(argc, argv); }
