// The "DVD" menus' commands on the current channel: the disc's menus, the
// chapters and its titles.
#pragma once

#include <functional>

#include "nerla.h"

namespace corvane {

class TDvdControl {
  public:
    // `channel` answers the current channel.
    explicit TDvdControl(std::function<NerlaHandle()> channel) : channel_(std::move(channel)) {}

    // Each true when the channel's navigator took it.
    bool GoToMenu() const;  // the title menu
    bool GoToRoot() const;  // the root menu
    bool NextChapter() const;
    bool PreviousChapter() const;
    bool PlayTitle(int title) const;
    // The disc's titles; 0 without a DVD.
    int Titles() const;

  private:
    bool Set(int property, int value) const;

    std::function<NerlaHandle()> channel_;
};

}  // namespace corvane
