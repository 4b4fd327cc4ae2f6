// The default options of a sanitizer build's test programs; ASAN_OPTIONS and
// UBSAN_OPTIONS in the environment add to and override them.
//  - No leak report at exit: Qt, fontconfig and the QML engine keep what they
//    allocated once until the process ends, and a test ends the process.
//  - Every finding ends the program with a failing status and a stack.

extern "C" {

__attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "detect_leaks=0:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:"
         "check_initialization_order=1:strict_init_order=1:print_summary=1";
}

__attribute__((visibility("default"), used)) const char* __ubsan_default_options() {
  return "halt_on_error=1:print_stacktrace=1";
}

}
