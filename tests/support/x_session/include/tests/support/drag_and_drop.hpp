// Drops files on a window from another X client (tests/support/drag_source.cpp), as a file
// manager does, made sure to arrive on a busy machine: the drag has begun before the pointer
// moves, and the button is released only once the window has said it takes the drop.
#pragma once

#include "tests/support/x_session.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tinkerloom::xsession {

class DragSource {
public:
    // A source that drags these files, every time.
    DragSource(const std::string& program, const std::vector<std::string>& files);
    // A source that drags the one file named at each dragOnto; it keeps its request in
    // `folder`.
    DragSource(const std::string& program, const std::filesystem::path& folder);

    // Whether its window came up; the failure says what it printed.
    ::testing::AssertionResult started() const;

    // Drags the file (for a source made with a folder; else its own files) onto the middle of
    // the window: presses the button on the source and waits until the drag has begun, moves
    // over the window and holds the button until the window takes the drop (on a busy machine
    // it answers late, and a release before its answer drops nothing), moving the pointer out
    // and in again while it does not, and releases it there. Succeeds once the drop has ended
    // with an action; the failure says which step never came and what the source printed.
    ::testing::AssertionResult dragOnto(const std::string& window, const std::string& file = "");
    // The last drop's end as the source printed it ("dropped 1" for a copy).
    const std::string& outcome() const { return outcome_; }

private:
    void start(const std::vector<std::string>& command);
    ::testing::AssertionResult failure(const std::string& step) const;

    std::unique_ptr<StartedProcess> process_;
    std::string window_;
    std::string requestFile_;
    std::string outcome_;
    std::size_t drags_ = 0;
};

} // namespace tinkerloom::xsession
