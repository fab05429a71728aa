// The Win32 backend as screen readers and keyboard users meet it, in
// process: the accessible objects of forms, panels and edit boxes (read
// through oleacc as a screen reader reads them), the name-change events of
// labels, Escape in a modal form, and fonts too large for a bitmap face.
// (tests/win32/Driver.cpp reads the real program the same way from another
// process.)
#include "tests/win32/PumpUntil.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/win32/Private.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/win32/Msaa.h"

namespace {

HWND Wnd(TControl* c) { return static_cast<HWND>(c->Handle()); }

class Win32Accessible : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        REQUIRE_APPLICATION_WINDOW();
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderIcons({TBorderIcon::biSystemMenu});
        form->SetBorderStyle(TBorderStyle::bsSingle);
        form->SetCaption("Readable");
        form->SetClientWidth(300);
        form->SetClientHeight(200);
        form->SetColor(clBlack);
    }

    TLabel* AddLabel(TWinControl* parent, int left, int top, const char* caption) {
        auto* l = new TLabel(form.get());
        l->SetLeft(left);
        l->SetTop(top);
        l->SetCaption(caption);
        l->SetParent(parent);
        return l;
    }

    std::unique_ptr<TForm> form;
};

// Labels, a shape (left out), a box with its label in front and one above
// it, and a panel with a label of its own: the client area's object lists
// the labels and the windows in the order they were added.
TEST_F(Win32Accessible, TheClientAreaListsTheLabelsAndTheWindowsAndNamesTheBoxByItsLabel) {
    TLabel* title = AddLabel(form.get(), 8, 0, "Figures");
    auto* shape = new TShape(form.get());
    shape->SetBounds(200, 0, 20, 20);
    shape->SetParent(form.get());
    AddLabel(form.get(), 8, 40, "Above the box :");  // ends left of the box, not on its line
    TLabel* inFront = AddLabel(form.get(), 8, 62, "Amount :");
    AddLabel(form.get(), 250, 62, "after");  // on the line, but right of the box
    auto* edit = new TEdit(form.get());
    edit->SetBounds(120, 60, 60, 20);
    edit->SetText("42");
    edit->SetParent(form.get());
    auto* panel = new TPanel(form.get());
    panel->SetBounds(0, 100, 300, 100);
    panel->SetParent(form.get());
    TLabel* inPanel = AddLabel(panel, 8, 10, "On the panel");
    TLabel* hidden = AddLabel(form.get(), 8, 80, "Hidden");
    hidden->SetVisible(false);
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(Wnd(form.get())) != FALSE; }));

    HRESULT hr = S_OK;
    msaa::Object client = msaa::Object::FromWindow(Wnd(form.get()), OBJID_CLIENT, &hr);
    ASSERT_TRUE(client) << std::hex << hr;
    EXPECT_EQ(client.Name(), "Readable");
    EXPECT_EQ(client.Role(), ROLE_SYSTEM_CLIENT);
    // Figures, Above the box, Amount, after, the box, the panel, Hidden.
    ASSERT_EQ(client.ChildCount(), 7);
    const std::vector<std::pair<long, std::string>> labels = {
        {1, "Figures"}, {2, "Above the box :"}, {3, "Amount :"}, {4, "after"}, {7, "Hidden"}};
    for (const auto& [id, name] : labels) {
        EXPECT_EQ(client.Name(id), name) << id;
        EXPECT_EQ(client.Role(id), ROLE_SYSTEM_STATICTEXT) << id;
        HRESULT childHr = S_OK;
        EXPECT_FALSE(client.Child(id, &childHr)) << id;
        EXPECT_EQ(childHr, S_FALSE) << id;
    }
    EXPECT_EQ(client.State(1), STATE_SYSTEM_READONLY);
    EXPECT_EQ(client.State(7), STATE_SYSTEM_READONLY | STATE_SYSTEM_INVISIBLE);
    // A label's place: its bounds on the screen.
    POINT origin{0, 0};
    ClientToScreen(Wnd(form.get()), &origin);
    const RECT r = client.Location(3);
    EXPECT_EQ(r.left, origin.x + 8);
    EXPECT_EQ(r.top, origin.y + 62);
    EXPECT_EQ(r.right - r.left, inFront->Width());
    EXPECT_EQ(r.bottom - r.top, inFront->Height());
    // AccessibleChildren, which screen readers also walk a list with: the
    // labels as child ids, the box and the panel as objects.
    VARIANT children[8];
    LONG obtained = 0;
    ASSERT_EQ(AccessibleChildren(client.Get(), 0, 7, children, &obtained), S_OK);
    ASSERT_EQ(obtained, 7);
    for (LONG i = 0; i < obtained; ++i) {
        const bool window = i == 4 || i == 5;
        EXPECT_EQ(children[i].vt, window ? VT_DISPATCH : VT_I4) << i;
        if (children[i].vt == VT_I4) {
            EXPECT_EQ(children[i].lVal, i + 1);
        }
        VariantClear(&children[i]);
    }
    // Out of range.
    EXPECT_EQ(client.Name(8, &hr), "");
    EXPECT_EQ(hr, E_INVALIDARG);

    // The box: from the list and from its own window, named by the label
    // in front of it, its text as its value.
    msaa::Object box = client.Child(5);
    ASSERT_TRUE(box);
    msaa::Object own = msaa::Object::FromWindow(Wnd(edit), OBJID_CLIENT);
    ASSERT_TRUE(own);
    EXPECT_EQ(box.Get(), own.Get()) << "one object for the box";
    EXPECT_EQ(box.Name(), "Amount :");
    EXPECT_EQ(client.Name(5), "Amount :");
    EXPECT_EQ(box.Role(), ROLE_SYSTEM_TEXT);
    EXPECT_EQ(box.Value(), "42");
    SetWindowTextA(Wnd(edit), "17");
    EXPECT_EQ(box.Value(), "17");
    inFront->SetCaption("Amount, MiB :");
    EXPECT_EQ(box.Name(), "Amount, MiB :");
    RECT editRect;
    GetWindowRect(Wnd(edit), &editRect);
    const RECT boxRect = box.Location();
    EXPECT_TRUE(EqualRect(&boxRect, &editRect));
    IDispatch* parent = nullptr;
    ASSERT_EQ(box->get_accParent(&parent), S_OK);
    msaa::Object parentObject = msaa::Object::FromDispatch(parent);
    EXPECT_EQ(parentObject.Get(), client.Get());
    // The focus, in the form's numbering: the box's object.
    edit->SetFocus();
    VARIANT focus;
    VariantInit(&focus);
    ASSERT_EQ(client->get_accFocus(&focus), S_OK);
    ASSERT_EQ(focus.vt, VT_DISPATCH);
    msaa::Object focused = msaa::Object::FromDispatch(focus.pdispVal);
    EXPECT_EQ(focused.Get(), box.Get());
    EXPECT_TRUE(box.State() & STATE_SYSTEM_FOCUSED);

    // Hit testing and navigation go by the same ids.
    VARIANT hit;
    VariantInit(&hit);
    ASSERT_EQ(client->accHitTest(r.left + 2, r.top + 2, &hit), S_OK);
    EXPECT_EQ(hit.vt, VT_I4);
    EXPECT_EQ(hit.lVal, 3);
    VARIANT next;
    VariantInit(&next);
    ASSERT_EQ(client->accNavigate(NAVDIR_NEXT, msaa::Id(1), &next), S_OK);
    EXPECT_EQ(next.vt, VT_I4);
    EXPECT_EQ(next.lVal, 2);
    ASSERT_EQ(client->accNavigate(NAVDIR_FIRSTCHILD, msaa::Id(CHILDID_SELF), &next), S_OK);
    EXPECT_EQ(next.lVal, 1);

    // The panel: an object of its own, with its label.
    msaa::Object panelObject = client.Child(6);
    ASSERT_TRUE(panelObject);
    ASSERT_EQ(panelObject.ChildCount(), 1);
    EXPECT_EQ(panelObject.Name(1), "On the panel");
    const RECT p = panelObject.Location(1);
    EXPECT_EQ(p.left, origin.x + 8);
    EXPECT_EQ(p.top, origin.y + 110);
    EXPECT_EQ(p.right - p.left, inPanel->Width());

    // A label that goes leaves the list.
    delete title;
    EXPECT_EQ(client.ChildCount(), 6);
    EXPECT_EQ(client.Name(1), "Above the box :");

    // The form goes: what a screen reader still holds answers an error.
    form.reset();
    LONG n = 0;
    EXPECT_TRUE(FAILED(client->get_accChildCount(&n)));
    EXPECT_TRUE(FAILED(panelObject->get_accChildCount(&n)));
    BSTR name = nullptr;
    EXPECT_TRUE(FAILED(box->get_accName(msaa::Id(CHILDID_SELF), &name)));
}

struct TEvent {
    DWORD Event;
    HWND Wnd;
    LONG Object, Child;
};
std::vector<TEvent>* recorded = nullptr;

void CALLBACK Record(HWINEVENTHOOK, DWORD event, HWND wnd, LONG object, LONG child, DWORD, DWORD) {
    if (recorded) recorded->push_back(TEvent{event, wnd, object, child});
}

// As the system's labels do: a new caption raises one name change for its
// child id, the same caption set again none, and nothing is announced.
TEST_F(Win32Accessible, ACaptionChangeRaisesOneNameChangeForItsChildAndTheSameCaptionNone) {
    AddLabel(form.get(), 8, 0, "Total : 1 Mb");
    TLabel* figure = AddLabel(form.get(), 8, 20, "Free : 1 Mb");
    auto* panel = new TPanel(form.get());
    panel->SetBounds(0, 100, 300, 100);
    panel->SetParent(form.get());
    TLabel* onPanel = AddLabel(panel, 8, 10, "Line");
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(Wnd(form.get())) != FALSE; }));
    Application->ProcessMessages();
    // Every event the process raises from here on.
    std::vector<TEvent> events;
    HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, Record, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    recorded = &events;
    figure->SetCaption("Free : 2 Mb");
    figure->SetCaption("Free : 2 Mb");
    figure->SetCaption("Free : 10 Mb");  // longer: the label grows too
    onPanel->SetCaption("Line 2");
    // Out-of-context events come with the messages.
    const auto names = [&] {
        std::vector<std::pair<HWND, LONG>> list;
        for (const TEvent& e : events)
            if (e.Event == EVENT_OBJECT_NAMECHANGE && e.Object == OBJID_CLIENT) list.emplace_back(e.Wnd, e.Child);
        return list;
    };
    PumpUntil([&] { return names().size() >= 3; }, 3000);
    for (int i = 0; i < 10; ++i) Application->ProcessMessages();
    recorded = nullptr;
    UnhookWinEvent(hook);
    const std::vector<std::pair<HWND, LONG>> expected = {{Wnd(form.get()), 2}, {Wnd(form.get()), 2}, {Wnd(panel), 1}};
    EXPECT_EQ(names(), expected);
    for (const TEvent& e : events) {
        // No alert and no live region of its own: the reader reads the
        // figure when the user goes to it.
        EXPECT_NE(e.Event, static_cast<DWORD>(EVENT_SYSTEM_ALERT));
        EXPECT_NE(e.Event, 0x8019u) << "EVENT_OBJECT_LIVEREGIONCHANGED";
        if (e.Object == OBJID_CLIENT && e.Child != CHILDID_SELF) {
            EXPECT_EQ(e.Event, static_cast<DWORD>(EVENT_OBJECT_NAMECHANGE)) << std::hex << e.Event;
        }
    }
}

// Escape closes a modal form, as the Cancel of a dialog box does, from the
// form or a window on it; other keys do not.
TEST_F(Win32Accessible, EscapeClosesAModalFormAndOtherKeysDoNot) {
    auto* panel = new TPanel(form.get());
    panel->SetBounds(0, 0, 100, 100);
    panel->SetParent(form.get());
    for (HWND target : {Wnd(form.get()), Wnd(panel)}) {
        TTimer keys(nullptr);
        keys.SetInterval(20);
        int ticks = 0;
        bool openAfterOtherKeys = false;
        keys.OnTimer = [&](TObject*) {
            ++ticks;
            if (ticks == 1) {
                PostMessageA(target, WM_KEYDOWN, VK_RETURN, 1);
                PostMessageA(target, WM_KEYDOWN, 'A', 1);
                PostMessageA(target, WM_KEYDOWN, VK_SPACE, 1);
            }
            if (ticks == 3) {
                openAfterOtherKeys = IsWindowVisible(Wnd(form.get())) != FALSE;
                PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 1);
            }
            if (ticks == 50) PostMessageA(Wnd(form.get()), WM_CLOSE, 0, 0);  // the test ends either way
        };
        EXPECT_EQ(form->ShowModal(), mrCancel);
        EXPECT_TRUE(openAfterOtherKeys);
        EXPECT_LT(ticks, 50) << "Escape did not close the form";
        EXPECT_FALSE(IsWindowVisible(Wnd(form.get())));
    }
}

std::string FaceOf(HFONT font, int* characterHeight) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    char face[LF_FACESIZE] = "";
    GetTextFaceA(dc, sizeof face, face);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    *characterHeight = tm.tmHeight - tm.tmInternalLeading;
    SelectObject(dc, old);
    DeleteDC(dc);
    return face;
}

// "MS Sans Serif" is a bitmap face: at the sizes it has it stays; larger,
// a scalable face draws the text at the height asked. A scalable face is
// never replaced. (Wine draws the bitmap face at twice a size it has, 32
// for 33 px: that holds, and stays.)
TEST_F(Win32Accessible, AFontLargerThanItsBitmapFaceHasIsDrawnInAScalableFace) {
    struct Case {
        const char* Face;
        int Height;
        bool Replaced;
    } cases[] = {{"MS Sans Serif", -11, false},
                 {"MS Sans Serif", -22, true},
                 {"MS Sans Serif", -25, true},
                 {"Tahoma", -22, false},
                 {"Tahoma", -40, false}};
    for (const Case& c : cases) {
        TFont font;
        font.SetName(c.Face);
        font.SetHeight(c.Height);
        HFONT made = win32::MakeFont(font);
        ASSERT_NE(made, nullptr);
        int height = 0;
        const std::string face = FaceOf(made, &height);
        DeleteObject(made);
        SCOPED_TRACE(std::string(c.Face) + " " + std::to_string(c.Height) + ": " + face + " " + std::to_string(height));
        EXPECT_EQ(face != c.Face, c.Replaced);
        EXPECT_GE(height * 10, -c.Height * 9);
        if (c.Replaced) {
            EXPECT_EQ(height, -c.Height);
            EXPECT_TRUE(face == "Microsoft Sans Serif" || face == "Tahoma");
        }
        // Measuring goes by the same face.
        EXPECT_GE(TextExtent(font, "8").cy, c.Replaced ? -c.Height : 1);
    }
}

}  // namespace
