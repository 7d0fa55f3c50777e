#include "platform/FontConfigurationLoad.h"

#include <dlfcn.h>

FontConfigurationLoad::FontConfigurationLoad()
{
    // Reached through the symbol the toolkit's own font support has loaded; the call is safe from any
    // thread, and a second call (the toolkit's) finds the configuration loaded.
    using Init = int (*)();
    if (const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit")))
        m_load = std::thread([init] { init(); });
}

void FontConfigurationLoad::wait()
{
    if (m_load.joinable())
        m_load.join();
}
