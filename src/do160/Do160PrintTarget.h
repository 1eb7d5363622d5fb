#pragma once
// The window that prints the DO-160 report: while it exists the main view
// hands it every page it prints instead of drawing its own display.

class CPrintPage;

class CDo160PrintTarget {
public:
    virtual ~CDo160PrintTarget() = default;
    virtual void PrintReport(CPrintPage& page) = 0;
};
