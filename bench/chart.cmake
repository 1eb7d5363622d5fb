# The chart against its peers: Qt Charts and QCustomPlot (Debian's Qt 6
# build), in one binary on the same data. The binary has its own main, which
# creates the QApplication the widgets need.
if(ACSRC_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Charts Widgets PrintSupport)
  find_package(QCustomPlotQt6 REQUIRED)
  add_executable(chart_bench chart_bench.cpp)
  target_link_libraries(chart_bench PRIVATE acsrc-options acsrc-gui Qt6::Charts QCustomPlotQt6::QCustomPlotQt6
                                            benchmark::benchmark)
endif()
