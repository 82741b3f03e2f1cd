#pragma once
// The chat markup's conversion written as an LPeg grammar of the same shape (escapes, colour
// blocks closed by {/}, item links): the baseline the benchmarks run in-process with Debian's
// Lua 5.1 lpeg module. Sets the global "grammar"; needs the global "lpeg".
namespace bench_markup
{
inline constexpr const char* kLpegGrammar = R"(
local P, R, C, Cs, V = lpeg.P, lpeg.R, lpeg.C, lpeg.Cs, lpeg.V
local hex = R("09", "af", "AF")
local identStart = R("az", "AZ") + P"_"
local ident = identStart * (identStart + R"09")^0
local function link(id, label, body) return "[link=" .. id .. "|" .. label .. "|" .. body .. "]" end
grammar = P{ "root",
  esc = (P"\\" / "") * 1,
  hexOpen = (P"{" / "[") * hex * hex * hex * hex * hex * hex * (P"}" / "]"),
  close = (P"{/}"^-1) / "[-]",
  block = V"hexOpen" * V"content" * V"close",
  link = (P"[@" * C(ident) * "|" * C((1 - P"|")^0) * "|" * C((P"\\" * 1 + (1 - P"]"))^0) * "]") / link,
  content = (V"esc" + (-P"{/}" * (V"block" + V"link" + 1)))^0,
  root = Cs((V"esc" + V"block" + V"link" + 1)^0),
}
)";
} // namespace bench_markup
