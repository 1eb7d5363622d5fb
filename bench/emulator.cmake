acsrc_add_bench(emulator_bench SOURCES emulator_bench.cpp LIBS acsrc-emulator)
