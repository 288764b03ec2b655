#include "engine/host/front_end.h"

namespace quorvex {
namespace {

FrontEnd absent_user;
std::atomic<FrontEnd*> installed = &absent_user;

}  // namespace

FrontEnd& front_end() { return *installed; }

FrontEndScope::FrontEndScope(FrontEnd& front_end) : previous_(installed.exchange(&front_end)) {}
FrontEndScope::~FrontEndScope() { installed = previous_; }

}  // namespace quorvex
