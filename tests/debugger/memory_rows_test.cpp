// Memory rows: the hex and character columns, unaligned starts, and the end of memory.
#include "debugger/memory_rows.hpp"
#include "tests/support/machine_fixture.hpp"

#include <gtest/gtest.h>

namespace tinkerloom::test {
namespace {

// Checks rows of sixteen bytes as hex and as characters, first from an unaligned address, then
// where memory runs out. Bytes are put straight into a machine's memory, and the address, count
// and whole text of the rows are compared. Control bytes such as 0x01 and 0x7F show as dots, while
// a space stays a space.
TEST(MemoryRows, HexAndCharactersSixteenBytesARowFromAnyAddress) {
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;
    const std::string hello = "Hi there\x01\x7F~ ";
    for (std::size_t k = 0; k < hello.size(); ++k) {
        machine.memory[0x301 + k] = static_cast<std::uint8_t>(hello[k]);
    }
    const std::vector<MemoryRow> rows = memoryRows(machine, 0x301, 2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].address, 0x301u);
    EXPECT_EQ(rows[1].address, 0x311u);
    EXPECT_EQ(rows[0].count, 16u);
    EXPECT_EQ(rows[0].bytes[0], 'H');
    EXPECT_EQ(rows[0].text, "000301  48 69 20 74 68 65 72 65 01 7F 7E 20 00 00 00 00  "
                            "Hi there..~ ....");
}

TEST(MemoryRows, StopAtTheEndOfMemory) {
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;
    machine.memory[memorySize - 1] = 0x41;
    // Twenty bytes are left, so five rows asked for become one of 16 and one of 4.
    const std::vector<MemoryRow> rows = memoryRows(machine, memorySize - 20, 5);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].count, 4u);
    // Each of the 12 absent bytes is padded with three spaces, which keeps the character column
    // aligned.
    EXPECT_EQ(rows[1].text, "1FFFFFC  00 00 00 41" + std::string(12 * 3, ' ') + "  ...A");
    EXPECT_TRUE(memoryRows(machine, memorySize, 3).empty());
    EXPECT_TRUE(memoryRows(machine, 0xFFFFFFF0u, 3).empty());
}

} // namespace
} // namespace tinkerloom::test
