// TAboutComp: memory figures and the freeing of memory, the about box, a
// text scrambler, a single-instance guard, a notification-area icon and the
// hiding of the taskbar entry, behind published properties.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "os/MemoryStatus.h"
#include "os/NamedMark.h"
#include "os/TrayIcon.h"
#include "os/WindowSearch.h"
#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"

namespace os {
class MarkTable;
class WindowSearch;
}  // namespace os

// The scrambler's keys.
struct TMessage;

enum TCheiaCriptare { unu, doi, trei, patru, cinci, sase, sapte };

// What the last TryFree did, for a caller that reports it (the window
// reports nothing).
struct TFreeResult {
    enum TStop {
        Whole,          // the whole amount was made resident
        Limited,        // the safe limit allowed only part of it, all of which was taken
        Refused,        // nothing: the amount is not above 0, or the safe limit allows nothing
        Pressure,       // stopped part way: the next step would have reached into the reserve
        SystemRefused,  // the system refused the block or a step, or its status could not be read
    };
    int Amount = 0;              // MiB asked for
    std::uint64_t Asked = 0;     // the bytes they stand for; 0 when the amount is not above 0
    std::uint64_t Allowed = 0;   // what the safe limit let it ask the system for
    std::uint64_t Resident = 0;  // what was made resident before the block was given back
    TStop Stop = Refused;
};

class TAboutComp : public TComponent {
public:
    explicit TAboutComp(TComponent* AOwner);
    ~TAboutComp() override;
    void Loaded() override;

    // Registers the class and its published properties with the reader of
    // stored form data.
    static void Register();

    // ---- published properties, in declaration order ----
    const String& TaraOras() const { return FTaraOras; }
    void SetTaraOras(const String& v) { FTaraOras = v; }
    const String& Adresa() const { return FAdresa; }
    void SetAdresa(const String& v) { FAdresa = v; }
    const String& Telefon() const { return FTelefon; }
    void SetTelefon(const String& v) { FTelefon = v; }
    const String& EMail() const { return FEMail; }
    void SetEMail(const String& v) { FEMail = v; }
    const String& Web() const { return FWeb; }
    void SetWeb(const String& v) { FWeb = v; }
    const String& Product() const { return FProduct; }
    void SetProduct(const String& v) { FProduct = v; }
    const String& Version() const { return FVersion; }
    void SetVersion(const String& v) { FVersion = v; }
    const String& Copyright() const { return FCopyright; }
    void SetCopyright(const String& v) { FCopyright = v; }
    const String& Comments() const { return FComments; }
    void SetComments(const String& v) { FComments = v; }
    TMemoryStream* StreamCript() const { return FStreamCript; }
    const String& StringCript() const { return FStringCript; }
    void SetStringCript(const String& v) { FStringCript = v; }
    TCheiaCriptare Cheia() const { return FCheia; }
    void SetCheia(TCheiaCriptare v) { FCheia = v; }

    std::int64_t TotalMem() const { return FTotalMem; }
    void SetTotalMem(std::int64_t v) { FTotalMem = v; }
    std::int64_t TotalMemV() const { return FTotalMemV; }
    void SetTotalMemV(std::int64_t v) { FTotalMemV = v; }
    std::int64_t FreeMemory() const { return FFreeMemory; }
    void SetFreeMemory(std::int64_t v) { FFreeMemory = v; }
    std::int64_t SwapOcupied() const { return FSwapOcupied; }
    void SetSwapOcupied(std::int64_t v) { FSwapOcupied = v; }
    std::int64_t FreeHard() const { return FFreeHard; }
    void SetFreeHard(std::int64_t v) { FFreeHard = v; }
    std::int64_t DiskUsage() const { return FDiskUsage; }
    void SetDiskUsage(std::int64_t v) { FDiskUsage = v; }

    TLabel* LabelTotalMem() const { return FLabelTotalMem; }
    void SetLabelTotalMem(TLabel* v) { FLabelTotalMem = v; }
    TLabel* LabelTotalMemV() const { return FLabelTotalMemV; }
    void SetLabelTotalMemV(TLabel* v) { FLabelTotalMemV = v; }
    TLabel* LabelFreeMemory() const { return FLabelFreeMemory; }
    void SetLabelFreeMemory(TLabel* v) { FLabelFreeMemory = v; }
    TLabel* LabelSwapOcupied() const { return FLabelSwapOcupied; }
    void SetLabelSwapOcupied(TLabel* v) { FLabelSwapOcupied = v; }
    TLabel* LabelFreeHard() const { return FLabelFreeHard; }
    void SetLabelFreeHard(TLabel* v) { FLabelFreeHard = v; }
    TLabel* LabelDiskUsage() const { return FLabelDiskUsage; }
    void SetLabelDiskUsage(TLabel* v) { FLabelDiskUsage = v; }

    bool OnlyOne() const { return FOnlyOne; }
    void SetOnlyOne(bool v) { FOnlyOne = v; }
    bool TryIconActive() const { return FTryIconActive; }
    void SetTryIconActive(bool value);
    TIcon* TryIcon() const { return FTryIcon; }
    void SetTryIcon(TIcon* value);
    const String& TryIconToolTip() const { return FTryIconToolTip; }
    void SetTryIconToolTip(const String& value);
    TNotifyEvent TryIconOnClick;
    TMouseEvent TryIconOnRightClick;
    bool HideFromTaskBar() const { return FHideFromTaskBar; }
    void SetHideFromTaskBar(bool value);

    // ---- memory services ----
    // Reads the memory status, recomputes the six figures and rewrites the
    // linked labels.
    void RefreshMemory();
    // Makes the system hand this process `amount` MiB of fresh, resident
    // memory and releases it again. Never raises.
    void TryFree(int amount);
    // What the last TryFree did.
    const TFreeResult& LastFree() const { return FLastFree; }
    // The six figure lines as RefreshMemory writes them into the labels, in
    // the window's order from the top: Total Memory, Ridi  Zurory, Swap
    // file, Avail. page, Disk usage, Total MemoryV.
    std::vector<String> FigureLines() const;

    // The width in `font` of the widest caption RefreshMemory can write into
    // a figure label on the running system, whatever the figures are then.
    int WidestFigureWidth(const TFont& font);

    // Whole MiB: a fraction of 0.5001 MiB or more rounds up.
    static std::int64_t BytesToMiB(std::uint64_t bytes);
    // What TryFree asks the system for: `amount` MiB, limited to what the
    // system can back while keeping a reserve for itself; 0 for nothing.
    // A group limit (a memory control group) keeps the same reserve within
    // itself.
    static std::uint64_t SafeFreeBytes(int amount, const os::MemoryStatus& status, const os::MemoryLimit& group = {});
    // Whether a release under way may take its next `next` bytes, by the
    // same rule on the status read just now: false once others have taken
    // what the release counted on.
    static bool MayTakeNext(std::uint64_t next, const os::MemoryStatus& status, const os::MemoryLimit& group = {});

    // The memory the services read and commit; the running system unless a
    // test chooses another.
    void SetMemorySystem(os::MemorySystem* memory) { FMemory = memory; }
    const os::MemoryStatus& LastMemoryStatus() const { return FMemoryStatus; }

    // ---- notification icon and taskbar hiding ----
    // The request to apply the tooltip again, posted to the hidden window.
    static constexpr unsigned WM_TRYICONTIP = 1024 + 2;  // the second private message number
    // Each returns whether the notification area took the change.
    bool AddTryIcon();
    bool ModifyTryIcon();
    bool DeleteTryIcon();
    // The hidden window's procedure: the posted tooltip request.
    void TryIconWndProc(TMessage& Message);
    // The hidden window while the icon is active (a THandle), else null.
    void* TryIconWindow() const { return FTryIconWindow; }
    // The icon while it is active, else null.
    os::TrayIcon* TryIconObject() const { return FTrayIcon.get(); }
    const os::TrayIconData& TryIconData() const { return FTryIconData; }
    // The tray the icon and the taskbar hiding use; the running system's
    // unless a test chooses another.
    void SetTray(os::Tray* tray) { FTray = tray; }
    // The marks and the window search the single-instance guard uses; the
    // running system's unless a test chooses others.
    void SetGuardSystem(os::MarkTable* marks, os::WindowSearch* windows) {
        FMarks = marks;
        FWindows = windows;
    }

private:
    String FTaraOras, FAdresa, FTelefon, FEMail, FWeb, FProduct, FVersion, FCopyright, FComments;
    TMemoryStream* FStreamCript = nullptr;
    String FStringCript;
    TCheiaCriptare FCheia = unu;
    TFreeResult FLastFree;
    std::int64_t FTotalMem = 0, FTotalMemV = 0, FFreeMemory = 0, FSwapOcupied = 0, FFreeHard = 0, FDiskUsage = 0;
    TLabel* FLabelTotalMem = nullptr;
    TLabel* FLabelTotalMemV = nullptr;
    TLabel* FLabelFreeMemory = nullptr;
    TLabel* FLabelSwapOcupied = nullptr;
    TLabel* FLabelFreeHard = nullptr;
    TLabel* FLabelDiskUsage = nullptr;
    bool FOnlyOne = false;
    bool FTryIconActive = false;
    TIcon* FTryIcon = nullptr;
    String FTryIconToolTip;
    bool FHideFromTaskBar = false;

    os::MemoryStatus FMemoryStatus;
    os::MemorySystem* FMemory;

    void FillTryIconData();
    // What the icon tells: a click, taken in a notification area, gone from it.
    void TryIconClicked(os::TrayButton button, os::TrayPoint at);
    void TryIconPlaced();
    void TryIconGone();
    // The icon is in no notification area: the taskbar entry it took away
    // comes back.
    void GiveBackWhatTheIconHid();
    bool Designing() const { return ComponentState().Contains(TComponentStateFlag::csDesigning); }
    os::TrayIconData FTryIconData;
    void* FTryIconWindow = nullptr;
    std::unique_ptr<os::TrayIcon> FTrayIcon;
    // A notification area has the icon.
    bool FTryIconShown = false;
    // The icon was refused when it was switched on, or left its notification
    // area, and HideFromTaskBar has not been set since: when an area takes
    // it, the taskbar entry goes.
    bool FTryIconHidePending = false;
    // HideFromTaskBar is True because the icon went in (switched on, or
    // taken late), not because it was set: the icon's leaving takes it back.
    bool FTryIconHidTaskBar = false;
    os::Tray* FTray = &os::SystemTray();
    os::MarkTable* FMarks = &os::SystemMarks();
    os::WindowSearch* FWindows = &os::SystemWindows();

    // ---- text scrambler and about box ----
public:
    // Scramble / unscramble StringCript in place under Cheia; the working
    // stream StreamCript keeps the result, at position 0.
    void Cript();
    void Decript();
    // Builds the about box, shows it modally over the main window and
    // destroys it once it is closed. Leaves Cheia at patru and the heading
    // in StringCript.
    void ShowAbout();

private:
    void FillCriptTables();
    void CriptStream(TCheiaCriptare key);
    void DecriptStream(TCheiaCriptare key);
    std::uint8_t FCriptTable1[256] = {};
    std::uint8_t FCriptTable2[256] = {};
    std::uint8_t FCriptTable3[256] = {};
};

// ---- single-instance guard ----
// "OnlyOne" and the first 20 characters of the application title: the name
// of the mark the check made, deleted again by the destructor.
constexpr int OnlyOneAtomNameSize = 28;
extern char OnlyOneAtomName[OnlyOneAtomNameSize];
// Run from Loaded when OnlyOne is set, with the component's marks and
// window search: when another copy has marked itself under this title,
// brings its window forward and ends this copy. Marks this copy in every case.
void CheckOnlyOne(os::MarkTable& marks, os::WindowSearch& windows);
// Run from the destructor when OnlyOne is set: drops this copy's mark.
void ReleaseOnlyOne(os::MarkTable& marks);
