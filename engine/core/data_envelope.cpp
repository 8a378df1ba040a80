/*
 * Wraps and unwraps the stored document. writeEnvelope appends the fixed prefix, the serialised
 * document and the version suffix to out, and envelopeOf does the same into a new string.
 * documentFromEnvelope checks, in this order, for valid JSON, a state.data object and version 0
 * before returning the data.
 */
#include "engine/core/data_envelope.h"

#include <stdexcept>

namespace lorva {

void writeEnvelope(std::string& out, const json::value& document) {
  out += "{\"state\":{\"data\":";
  json::stringifyTo(out, document);
  out += "},\"version\":0}";
}

std::string envelopeOf(const json::value& document) {
  std::string out;
  writeEnvelope(out, document);
  return out;
}

json::value documentFromEnvelope(const std::string& text) {
  auto parsed = json::tryParse(text);
  if (!parsed) throw std::runtime_error("os dados gravados não são um JSON válido");
  const json::value* state = json::field(*parsed, "state");
  const json::value* data = state ? json::field(*state, "data") : nullptr;
  if (!data || !data->is_object()) throw std::runtime_error("os dados gravados não contêm um documento");
  const json::value* version = json::field(*parsed, "version");
  if (!version || !json::isNumber(*version) || json::toNumber(*version) != 0)
    throw std::runtime_error("os dados gravados estão em um formato desconhecido");
  return std::move(parsed->get_object()["state"].get_object()["data"]);
}

}  // namespace lorva
