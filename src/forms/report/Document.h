#pragma once

#include "Page.h"
#include "PageSetup.h"

#include <vector>

namespace korva::forms::report {

// A produced report: its pages, ready for the screen, a printer or a file.
struct Document {
    PageSetup setup;
    std::vector<Page> pages;

    int pageCount() const { return int(pages.size()); }
};

} // namespace korva::forms::report
