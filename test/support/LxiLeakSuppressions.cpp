// The sanitizer build checks for leaks. liblxi keeps the few bytes of each
// connect's result that its connect thread allocates (and of a failed
// connect's session data); that is not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:liblxi.so\n";
}
