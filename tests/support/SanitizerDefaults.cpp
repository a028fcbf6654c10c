// The sanitizer runtimes read these before main: what a sanitizer build of
// one of the project's programs reports and where it stops, and the
// suppressions for faults of the system's libraries (X11, fontconfig, ...).

#define ZU_SUPPRESSIONS(file) "suppressions=" ZU_SANITIZER_SUPPRESSIONS "/" file

extern "C"
{
    const char* __asan_default_options()
    {
        return "detect_stack_use_after_return=0:halt_on_error=1";
    }

    const char* __lsan_default_options()
    {
        return ZU_SUPPRESSIONS("lsan.supp") ":print_suppressions=0";
    }

    const char* __ubsan_default_options()
    {
        return ZU_SUPPRESSIONS("ubsan.supp") ":print_stacktrace=1:halt_on_error=1";
    }

    const char* __tsan_default_options()
    {
        return ZU_SUPPRESSIONS("tsan.supp") ":halt_on_error=0:second_deadlock_stack=1";
    }
}
