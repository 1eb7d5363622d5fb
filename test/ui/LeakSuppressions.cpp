// The sanitizer build checks for leaks. The font configuration library keeps
// a cache it allocates on Qt's first text layout for the life of the
// process; that is not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
