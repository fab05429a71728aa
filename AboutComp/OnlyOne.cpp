// The single-instance guard: a second copy of the program finds the first
// one's mark, brings the first copy's window forward and ends itself.
//
// The mark is named after the application title, so two programs whose
// titles agree in their first 20 characters (letter case aside) share it and
// block each other. Two copies started at the same moment can both find no
// mark and both run: nothing locks the check.
#include <cstdio>
#include <string>

#include "AboutComp/AboutComp.h"
#include "vcl/Forms.h"

char OnlyOneAtomName[OnlyOneAtomNameSize] = "";

namespace {

// Whether another process shows a window whose caption makes the same mark
// name: a copy whose title agrees with ours in its first 20 characters,
// letter case aside, which the exact caption search does not find. A check
// that fails counts as such a window, so that the copy still ends.
bool OtherCopyShown(os::WindowSearch& windows, const String& head) {
    try {
        return windows.HasCaptionHead(head, 20);
    } catch (...) {
        return true;
    }
}

// Where the marks cannot be kept at all (a folder someone else owns or may
// write to, a full or read-only file system), the guard cannot work: the
// copy runs, and says so once, naming the place and why, so that the user
// is not left believing a second copy is kept out.
void SayGuardOff(const std::string& problem) {
    static bool said = false;
    if (problem.empty() || said) return;
    said = true;
    std::fprintf(stderr, "Pelvorin: only-one-copy guard off: %s\n", problem.c_str());
    std::fflush(stderr);
}

}  // namespace

// Each risky step is guarded on its own, so that a failure in one still lets
// the next run and the copy marks itself in every case.
void CheckOnlyOne(os::MarkTable& marks, os::WindowSearch& windows) {
    String head;
    try {
        head = Application->Title().substr(0, 20);
        std::snprintf(OnlyOneAtomName, sizeof OnlyOneAtomName, "OnlyOne%s", head.c_str());
    } catch (...) {
    }

    os::MarkId mark = 0;
    try {
        mark = marks.Find(OnlyOneAtomName);
    } catch (...) {
    }

    if (mark != 0) {
        String ownTitle;
        char caption[31] = "";
        try {
            ownTitle = Application->Title();
            // A title longer than the buffer is searched for by its first 30
            // characters, which only a window with that shorter caption has.
            std::snprintf(caption, sizeof caption, "%s", ownTitle.c_str());
        } catch (...) {
        }
        // Our own application window must not be the one found.
        Application->SetTitle("destroy me");
        os::WindowHandle window = nullptr;
        try {
            window = windows.FindTopLevel(caption);
        } catch (...) {
        }
        if (window) {
            if (windows.IsMinimised(window))
                windows.Restore(window);
            else
                windows.Raise(window);
            Application->Terminate();
        } else if (marks.LiveHoldersOnly() || OtherCopyShown(windows, head)) {
            Application->Terminate();
        } else {
            // A mark that outlives its holders (a global atom left by a copy
            // that crashed) would otherwise stop every later start until the
            // user logs off. With no window of a copy to defer to, the mark is
            // taken as such a leftover: this copy takes its title back and runs.
            Application->SetTitle(ownTitle);
        }
    }

    // The terminating copy marks itself too: its destructor deletes the mark
    // again, so the count only counts live copies.
    try {
        if (marks.Add(OnlyOneAtomName) == 0) SayGuardOff(marks.Problem());
    } catch (...) {
    }
}

void ReleaseOnlyOne(os::MarkTable& marks) {
    os::MarkId mark = 0;
    try {
        mark = marks.Find(OnlyOneAtomName);
    } catch (...) {
    }
    if (mark == 0) return;
    try {
        marks.Delete(mark);
    } catch (...) {
    }
}
