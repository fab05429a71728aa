// The maker's details, shown in the about box.
#pragma once

namespace maker {
inline constexpr const char* TaraOras = "Brevania - Vellmar";
inline constexpr const char* Adresa = "14 Quillon Row, Vellmar 40217";
inline constexpr const char* Telefon = "+00 555 0142 / +00 555 0143";
inline constexpr const char* EMail = "hello@pelvorin.example";
inline constexpr const char* Web = "www.pelvorin.example";
inline constexpr const char* Copyright = "(c) 2026 Pelvorin Works";
}  // namespace maker
