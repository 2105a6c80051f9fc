#pragma once
// Scripts installed into the page before the interface runs (sources in host/page_scripts/).

namespace rq::page_scripts {

extern const char* const links;
extern const char* const drag_regions;

}  // namespace rq::page_scripts
