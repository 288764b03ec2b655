#include "console/console_program.h"

int main(int argc, char** argv) {
  return argc > 1 ? quorvex::run_console_program({argv + 1, argv + argc}) : 1;
}
