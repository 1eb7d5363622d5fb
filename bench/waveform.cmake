acsrc_add_bench(waveform_bench SOURCES waveform_bench.cpp LIBS acsrc-core)
