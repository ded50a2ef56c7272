/*
 * Runs the start-up steps one by one against fakes: turning arguments into a request, opening the
 * main window with its menu and icon, loading the program named on the command line, and releasing
 * the device at shutdown. Tests on an application that is already open take FakeApplication, whose
 * window exists once it is constructed. Tests that vary how the window opens build a bare
 * Application, point it at a FakeWindowSystem and call openMainWindow themselves.
 */
#include "app/command_line.hpp"
#include "app/main_menu.hpp"
#include "app/startup.hpp"
#include "app_fixture.hpp"

#include <filesystem>

namespace tinkerloom::test {
namespace {

TEST(CommandLine, ArgumentsJoinIntoOnePathUnlessAskingForHelpOrVersion) {
    // The whole joined text is classified, not each argument, so "--help" followed by "x" becomes
    // the path "--help x" and runs as a program. Quotes are kept by the join, along with the two
    // blanks inside them.
    const struct {
        std::vector<const char*> arguments;
        std::string joined;
        CommandLineRequest request;
    } cases[] = {
        {{"tinkerloom"}, "", CommandLineRequest::runProgram},
        {{"tinkerloom", "pong.ch8"}, "pong.ch8", CommandLineRequest::runProgram},
        {{"tinkerloom", "my", "game.ch8"}, "my game.ch8", CommandLineRequest::runProgram},
        {{"tinkerloom", "\"a  b.ch8\""}, "\"a  b.ch8\"", CommandLineRequest::runProgram},
        {{"tinkerloom", "--help"}, "--help", CommandLineRequest::showUsage},
        {{"tinkerloom", "--version"}, "--version", CommandLineRequest::showVersion},
        {{"tinkerloom", "--help", "x"}, "--help x", CommandLineRequest::runProgram},
        {{"tinkerloom", "-h"}, "-h", CommandLineRequest::showUsage},
        {{"tinkerloom", "-v"}, "-v", CommandLineRequest::runProgram}, // no option of ours
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.joined);
        // The vector holds no null pointer after its last argument, so the join has to stop at the
        // count it is given.
        const std::string joined =
            joinArguments(static_cast<int>(entry.arguments.size()), entry.arguments.data());
        EXPECT_EQ(joined, entry.joined);
        EXPECT_EQ(classifyCommandLine(joined), entry.request);
    }
    EXPECT_STREQ(programVersion(), "1.0.0.101");
}

TEST(Startup, TheMainWindowIsCreatedWithItsMenuAcceptsDropsAndIsShown) {
    FakeApplication fake;
    const platform::FakeMainWindow& window = fake.windows.mainWindows.at(fake.app.mainWindow);
    EXPECT_EQ(window.description.title, "Tinkerloom");
    EXPECT_EQ(window.description.outerWidth, 640);
    EXPECT_EQ(window.description.outerHeight, 480);
    EXPECT_TRUE(window.acceptsDrops);
    EXPECT_TRUE(window.shown);

    // Rows are in menu order, since they are matched by index. The trailing defaults let an item
    // outside a submenu leave out the last three fields.
    const struct {
        const char* menu;
        const char* text;
        std::uint32_t id;
        bool grayed;
        bool separator;
        const char* submenu = nullptr;
        bool radio = false;
        bool checked = false;
    } expected[] = {
        {"&File", "&Open ROM...\tF1", 40001, false, false},
        {"&File", "&Exit", 40002, false, false},
        {"&Run", "&Start/Stop\tF2", 40003, true, false},
        {"&Run", "&Reset\tF3", 40005, true, false},
        {"&Run", "", 0, false, true},
        // The rules: one radio group, By program (the start's choice) checked; every item has
        // its own mnemonic.
        {"&Run", "&Tinkerloom", 40101, false, false, "R&ules", true},
        {"&Run", "&CHIP-8 (COSMAC VIP)", 40102, false, false, "R&ules", true},
        {"&Run", "&Modern CHIP-8", 40103, false, false, "R&ules", true},
        {"&Run", "C&HIP-48", 40104, false, false, "R&ules", true},
        {"&Run", "&SUPER-CHIP 1.0", 40105, false, false, "R&ules", true},
        {"&Run", "S&UPER-CHIP 1.1", 40106, false, false, "R&ules", true},
        {"&Run", "SU&PER-CHIP 1.1 (HP 48)", 40107, false, false, "R&ules", true},
        {"&Run", "M&EGA-CHIP", 40108, false, false, "R&ules", true},
        {"&Run", "&XO-CHIP", 40109, false, false, "R&ules", true},
        {"&Run", "&By program", 40100, false, false, "R&ules", true, true},
        {"&Run", "&Config...\tF4", 40008, false, false},
    };
    // This has to stop the test on a mismatch, because the loop below indexes the menu by the
    // table's length.
    ASSERT_EQ(window.description.menu.size(), std::size(expected));
    for (std::size_t index = 0; index < std::size(expected); ++index) {
        const platform::MenuItemTemplate& item = window.description.menu[index];
        SCOPED_TRACE(index);
        EXPECT_STREQ(item.menuTitle, expected[index].menu);
        EXPECT_EQ(item.separator, expected[index].separator);
        if (!item.separator) {
            EXPECT_STREQ(item.text, expected[index].text);
            EXPECT_EQ(item.commandId, expected[index].id);
            EXPECT_EQ(item.grayed, expected[index].grayed);
            // EXPECT_STREQ takes two null pointers as equal, so items directly in a menu pass with
            // a null submenu title.
            EXPECT_STREQ(item.submenuTitle, expected[index].submenu);
            EXPECT_EQ(item.radio, expected[index].radio);
            EXPECT_EQ(item.checked, expected[index].checked);
        }
    }
    // IDs 40101 to 40109 are nine rule sets, and 40100 makes ten. Asking from the group's last
    // item shows that the group also reaches back to the items before it.
    EXPECT_EQ(platform::radioGroupOf(window.description.menu, 40100).size(), 10u)
        << "every rule set and By program";
}

TEST(Startup, AMainWindowThatCannotBeCreatedIsReported) {
    platform::FakeWindowSystem windows;
    // Set before openMainWindow, which is where the creation fails.
    windows.failMainWindowCreation = true;
    Application app;
    app.windows = &windows;
    EXPECT_FALSE(openMainWindow(app, {}));
    EXPECT_EQ(app.mainWindow, platform::noWindow);
}

TEST(Startup, TheIconIsTheFirstCandidateThatExists) {
    support::TemporaryFolder folder;
    const std::string present =
        folder.write("tinkerloom.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    const std::string missing = (folder.path() / "tinkerloom.svg").string();
    platform::FakeWindowSystem windows;
    Application app;
    app.windows = &windows;
    // The missing path comes again after the present one: with two paths recorded instead of
    // three, the search is seen to stop at the first success.
    ASSERT_TRUE(openMainWindow(app, {missing, present, missing}));
    EXPECT_EQ(windows.iconPaths, (std::vector<std::string>{missing, present}));
}

TEST(Startup, IconCandidatesLookBesideTheProgramFirst) {
    const std::vector<std::string> candidates = applicationIconCandidates("/opt/tl/bin");
    ASSERT_FALSE(candidates.empty());
#ifdef _WIN32
    const std::filesystem::path expected = "/opt/tl/bin/tinkerloom.svg"; // the program's folder
#else
    const std::filesystem::path expected = "/opt/tl/share/tinkerloom/tinkerloom.svg";
#endif
    // Comparing as paths lets the separators differ on Windows. Path equality does not resolve
    // "..", so the candidate itself has to be in normal form already.
    EXPECT_EQ(std::filesystem::path(candidates.front()), expected.lexically_normal());
}

TEST(Startup, TheCommandLineProgramLoadsOrLeavesNoProgram) {
    support::TemporaryFolder folder;
    const std::string spaced = folder.write("with blank.ch8", {0x6A, 0x01});
    // An empty command line is no error, a path with a blank loads with or without quotes, and a
    // folder is reported just like an absent file.
    const struct {
        std::string commandLine;
        std::uint8_t romLoaded;
        bool reported;
    } cases[] = {
        {"", 0, false},
        {"\"" + spaced + "\"", 1, false},
        {spaced, 1, false},
        {(folder.path() / "absent.ch8").string(), 0, true},
        {folder.path().string(), 0, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.commandLine);
        // A new fixture for each case keeps a loaded program or an error text from reaching the
        // next one.
        FakeApplication fake;
        loadCommandLineProgram(fake.app, entry.commandLine);
        EXPECT_EQ(fake.app.romLoaded, entry.romLoaded);
        EXPECT_EQ(fake.app.paused, entry.romLoaded == 1 ? 0 : 1);
        // The menu starts with Start/Stop grayed, so a successful load has to enable it.
        EXPECT_EQ(fake.windows.isMenuItemEnabled(fake.app.mainWindow, commandStartStop),
                  entry.romLoaded == 1);
        EXPECT_EQ(!fake.errors.str().empty(), entry.reported) << fake.errors.str();
        if (entry.romLoaded == 1) {
            // The file's first byte, 0x6A, lands at 0x200, where programs start.
            EXPECT_EQ(fake.machine->memory[0x200], 0x6A);
        }
    }
}

TEST(Startup, ShutdownReleasesTheDeviceObjects) {
    FakeApplication fake;
    shutDownApplication(fake.app);
    // Exactly one release, so a repeated one fails here as well as a forgotten one.
    EXPECT_EQ(fake.device.releaseCount, 1);
}

} // namespace
} // namespace tinkerloom::test
