// Compiled only to carry the precompiled headers that the test executables
// share (cmake/PrecompiledHeaders.cmake); the program links GoogleTest's main.
