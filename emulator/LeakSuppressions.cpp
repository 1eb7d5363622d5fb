// The sanitizer build checks acsrc-emu for leaks when it exits. libtirpc
// keeps a few bytes of each address conversion it makes when the VXI-11 host
// registers with the portmapper; that is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libtirpc.so\n"; }
