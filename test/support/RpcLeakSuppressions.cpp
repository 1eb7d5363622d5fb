// The sanitizer build checks for leaks. liblxi keeps the few bytes of each
// connect's result that its connect thread allocates, and libtirpc a few of
// its address conversions and portmapper replies; neither is ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:liblxi.so\n"
           "leak:libtirpc.so\n";
}
