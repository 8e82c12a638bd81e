// The data behind a BView. Read and written on the thread that owns the
// view: the window thread once the view is in a running window.
#pragma once

#include <View.h>

#include <vector>

struct BView::State {
    BRect frame;    // in the parent's coordinates
    BPoint origin;  // left-top of Bounds(), moved by scrolling
    uint32 resizingMode = 0;
    uint32 flags = 0;
    BView* parent = nullptr;
    BWindow* window = nullptr;
    std::vector<BView*> children;
    rgb_color viewColor = make_color(255, 255, 255);
    rgb_color highColor = make_color(0, 0, 0);
    rgb_color lowColor = make_color(255, 255, 255);
    BPoint pen;
    BFont font;
    bool isTopView = false;  // the window's own root of the tree
};
