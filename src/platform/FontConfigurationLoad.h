#pragma once

#include <thread>

// The window's first text makes the toolkit load the system's font configuration: its files are parsed
// and its font caches read, some milliseconds of start-up on the main thread. Started before the toolkit
// itself, on a thread of its own, that load runs while the toolkit starts, and the toolkit later finds it
// done. Does nothing where the font configuration library is not part of the program.
class FontConfigurationLoad {
public:
    FontConfigurationLoad();
    ~FontConfigurationLoad() { wait(); }
    FontConfigurationLoad(const FontConfigurationLoad &) = delete;
    FontConfigurationLoad &operator=(const FontConfigurationLoad &) = delete;

    // Returns once the load is over; call it before the first widget is made, so that the toolkit never
    // starts a second load of its own meanwhile.
    void wait();

private:
    std::thread m_load;
};
