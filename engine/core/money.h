// Amounts of money: doubles of reais (not cents). Rounding and pt-BR display agree to the digit with
// the web face (the browsers' Math.round and pt-BR number formatter), which is tested on shared
// vectors. All functions are pure and safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace lorva {

// JavaScript's Math.round: nearest integer, halves toward +∞ (−2.5 → −2); keeps NaN, ±∞ and −0, and
// gives −0 for values in [−0.5, 0).
double mathRound(double x);

// Math.round((x + 2^-52) × 100) / 100: to the cent, halves up; the tiny addend lifts values such as
// 1.005 whose binary value lies just below the half (→ 1.01). Every stored or shown sum goes through it.
double roundCents(double x);

// "R$ 1.234,56" / "-R$ 1.234,56" (U+00A0 after "R$"); a non-finite x is shown as zero. A negative
// value that rounds to zero keeps its minus sign, as the browsers write it ("-R$ 0,00").
std::string formatMoney(double x);

// Compact currency with one fraction digit: "R$ 999,9", "R$ 1,2 mil", "R$ 3,4 mi", "R$ 1,0 bi",
// "R$ 1,5 tri" (U+00A0 before the word); a value that would round up to the next word moves to it
// (999.95 → "R$ 1,0 mil"). Non-finite as zero.
std::string formatMoneyCompact(double x);

// x (already a percentage) with pt-BR grouping and at most `digits` fraction digits, then "%":
// 12.5 → "12,5%", 1234.56 → "1.234,6%". Non-finite as zero; digits is clamped to 0..20.
std::string formatPercent(double x, int digits = 1);

// Reads an amount typed by a person or found in a statement ("R$ 1.234,56", "1,234.56", "(45,90)",
// "45,90-", "−12"); never fails: text without digits, or that cannot be read, gives 0.
double parseMoney(std::string_view text);

// A fresh random version-4 UUID in lower case ("3f2b…-4…"), from the system's secure random source.
// Throws UserError only when that source fails.
std::string newId();

}  // namespace lorva
