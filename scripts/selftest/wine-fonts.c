/* Checks that the Windows font names our programs ask for resolve, in the
 * Wine prefix made by scripts/wine-env.sh, to the intended fonts.
 * Build: x86_64-w64-mingw32-gcc-posix -static -o wine-fonts.exe wine-fonts.c -lgdi32
 * Run:   scripts/wine-env.sh /usr/lib/wine/wine64 wine-fonts.exe */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static const struct {
    const char *asked, *font;
    int fixed;
} fonts[] = {
    {"Courier New", "Liberation Mono", 1},
    {"Lucida Console", "Liberation Mono", 1},
    {"Arial", "Liberation Sans", 0},
    {"Times New Roman", "Liberation Serif", 0},
    {"Roman", "Liberation Serif", 0},
    {"MS Sans Serif", "MS Sans Serif", 0},
    {"Tahoma", "Tahoma", 0},
};

/* What identifies the font GDI picked. Names do not: Wine reports a replaced
 * font under the name that was asked for. The font file's size and its 'head'
 * table (which holds a checksum of the whole file) do, plus the metrics for
 * bitmap fonts, which have no font data. */
struct sig {
    DWORD size;
    BYTE head[54];
    LONG height, ave, max;
    BYTE pitch;
};

static struct sig signature(HDC dc, const char* name) {
    struct sig s;
    memset(&s, 0, sizeof s);
    HFONT font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, name);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    s.height = tm.tmHeight, s.ave = tm.tmAveCharWidth, s.max = tm.tmMaxCharWidth;
    s.pitch = tm.tmPitchAndFamily;
    s.size = GetFontData(dc, 0, 0, NULL, 0);
    GetFontData(dc, 0x64616568 /* 'head' */, 0, s.head, sizeof s.head);
    DeleteObject(SelectObject(dc, old));
    return s;
}

int main(void) {
    HDC dc = CreateCompatibleDC(NULL);
    struct sig fallback = signature(dc, "Pelvorin No Such Font");
    int failures = 0;
    for (size_t i = 0; i < sizeof fonts / sizeof fonts[0]; i++) {
        struct sig got = signature(dc, fonts[i].asked), want = signature(dc, fonts[i].font);
        /* TMPF_FIXED_PITCH set means *variable* pitch (a historical quirk). */
        int fixed = !(got.pitch & TMPF_FIXED_PITCH);
        /* An unreplaced name must not just be the default font in disguise. */
        int real = strcmp(fonts[i].asked, fonts[i].font) != 0 || memcmp(&got, &fallback, sizeof got) != 0;
        int ok = memcmp(&got, &want, sizeof got) == 0 && real && fixed == fonts[i].fixed;
        printf("%-4s %-15s as %-16s: %s pitch, height %ld, average width %ld\n", ok ? "ok" : "FAIL", fonts[i].asked,
               fonts[i].font, fixed ? "fixed" : "variable", got.height, got.ave);
        failures += !ok;
    }
    DeleteDC(dc);
    return failures != 0;
}
