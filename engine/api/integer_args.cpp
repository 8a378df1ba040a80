/*
 * Reads whole-number arguments by taking argNumber's finite value, then checking that it has no
 * fraction and lies within the bounds; the error names the argument.
 */
#include "engine/api/integer_args.h"

#include <cmath>

#include "engine/api/args.h"
#include "engine/core/errors.h"

namespace lorva::api {

int argInteger(const json::object& args, std::string_view name, int min, int max) {
  double x = argNumber(args, name);
  // 2.5 fails the floor test. With min 1 and max 12, 13 fails the range test, so the int cast only
  // sees values inside the bounds.
  if (x != std::floor(x) || x < min || x > max) {
    throw UserError("O parâmetro \"" + std::string(name) + "\" deve ser um número inteiro de " + std::to_string(min) +
                        " a " + std::to_string(max) + ".",
                    std::string(name));
  }
  return static_cast<int>(x);
}

std::optional<int> optInteger(const json::object& args, std::string_view name, int min, int max) {
  const json::value* v = args.if_contains(name);
  // Absent and null both give nothing. Any other value, even text, goes through argInteger and may
  // throw.
  if (!v || v->is_null()) return std::nullopt;
  return argInteger(args, name, min, max);
}

}  // namespace lorva::api
