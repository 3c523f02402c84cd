// The name of one copy of the program's demo queue.
#pragma once

#include <string>

namespace app {

// The queue of one copy of the program: its settings folder, however its path is spelled, names
// it, so that each copy plays with its own settings.
std::string QueueName(const std::string& settings_dir);

}  // namespace app
