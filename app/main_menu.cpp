#include "app/main_menu.hpp"

namespace tinkerloom {

const std::array<platform::MenuItemTemplate, 6> mainMenu{{
    {"&File", "&Open ROM...\tF1", commandOpenRom, false, false},
    {"&File", "&Exit", commandExit, false, false},
    {"&Run", "&Start/Stop\tF2", commandStartStop, true, false},
    {"&Run", "&Reset\tF3", commandReset, true, false},
    {"&Run", "", 0, false, true},
    {"&Run", "&Config...\tF4", commandConfig, false, false},
}};

} // namespace tinkerloom
