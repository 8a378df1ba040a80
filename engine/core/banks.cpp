/*
 * Keeps the bank catalogue as a constant table and turns it, on first use, into one JSON array
 * that every lookup shares. bankOf and isCatalogueBank search that array by key, and bankAliases
 * reads a separate fixed map. The function-local statics are built once by the language's
 * thread-safe static initialisation and never changed afterwards.
 */
#include "engine/core/banks.h"

#include <map>

namespace lorva {
namespace {

// One catalogue row: key, display name, background colour, text colour and short mark; a null mark
// is left out of the JSON entry.
struct Bank {
  const char* key;
  const char* name;
  const char* color;
  const char* text;
  const char* mark;
};

// In catalogue order; entries from "next" on have no logo image.
constexpr Bank kBanks[] = {
    {"nubank", "Nubank", "#820AD1", "#ffffff", "Nu"},
    {"bb", "Banco do Brasil", "#FAE128", "#1D3C8F", "BB"},
    {"picpay", "PicPay", "#21C25E", "#ffffff", "Pic"},
    {"itau", "Itaú", "#EC7000", "#ffffff", "Itaú"},
    {"bradesco", "Bradesco", "#CC092F", "#ffffff", "Brad"},
    {"santander", "Santander", "#EC0000", "#ffffff", "San"},
    {"caixa", "Caixa", "#0070AF", "#ffffff", "CX"},
    {"inter", "Inter", "#FF7A00", "#ffffff", "Inter"},
    {"c6", "C6 Bank", "#1F1F1F", "#ffffff", "C6"},
    {"xp", "XP Investimentos", "#111111", "#F5C518", "XP"},
    {"btg", "BTG Pactual", "#001E62", "#ffffff", "BTG"},
    {"mercadopago", "Mercado Pago", "#00B1EA", "#ffffff", "MP"},
    {"pagbank", "PagBank", "#41A02D", "#ffffff", "PB"},
    {"neon", "Neon", "#00D2D3", "#06303a", "Neon"},
    {"original", "Banco Original", "#00A859", "#ffffff", "Ori"},
    {"pan", "Banco Pan", "#00AFEF", "#ffffff", "Pan"},
    {"bmg", "Banco BMG", "#F26522", "#ffffff", "BMG"},
    {"bv", "Banco BV", "#1C3F94", "#ffffff", "BV"},
    {"safra", "Safra", "#0A2A5E", "#ffffff", "Saf"},
    {"sicredi", "Sicredi", "#3FA535", "#ffffff", "Sic"},
    {"sicoob", "Sicoob", "#003641", "#7DB61C", "Sico"},
    {"cresol", "Cresol", "#F58220", "#ffffff", "Cre"},
    {"unicred", "Unicred", "#004F3B", "#C8A84B", "Uni"},
    {"banrisul", "Banrisul", "#0057A8", "#ffffff", "Banri"},
    {"brb", "BRB", "#0072BC", "#ffffff", "BRB"},
    {"bnb", "Banco do Nordeste", "#A6192E", "#ffffff", "BNB"},
    {"amazonia", "Banco da Amazônia", "#00843D", "#ffffff", "BASA"},
    {"banestes", "Banestes", "#0066B3", "#ffffff", "Bnt"},
    {"banpara", "Banpará", "#E30613", "#ffffff", "Bnp"},
    {"banese", "Banese", "#00652E", "#ffffff", "Bse"},
    {"daycoval", "Daycoval", "#0B1F4D", "#ffffff", "Day"},
    {"sofisa", "Sofisa", "#00A88F", "#ffffff", "Sof"},
    {"cora", "Cora", "#FE3E6D", "#ffffff", "Cora"},
    {"stone", "Stone", "#00A868", "#ffffff", "Stone"},
    {"infinitepay", "InfinitePay", "#0B0B20", "#9EF01A", "IP"},
    {"magalupay", "MagaluPay", "#0086FF", "#ffffff", "Mag"},
    {"recargapay", "RecargaPay", "#0E4C92", "#ffffff", "RP"},
    {"efi", "Efí Bank", "#F37021", "#ffffff", "Efí"},
    {"nomad", "Nomad", "#FFD100", "#1a1a1a", "Nom"},
    {"wise", "Wise", "#9FE870", "#163300", "Wise"},
    {"paypal", "PayPal", "#003087", "#ffffff", "PP"},
    {"binance", "Binance", "#1E2329", "#F0B90B", "BNB"},
    {"next", "Next", "#00FF5F", "#0b2e1a", "Next"},
    {"will", "Will Bank", "#FFD60A", "#222222", "Will"},
    {"rico", "Rico", "#FF5A1F", "#ffffff", "Rico"},
    {"clear", "Clear", "#0055FF", "#ffffff", "Clear"},
    {"generic", "Outro / personalizado", "#3a3a3e", "#ffffff", nullptr},
};
// Rows at index 0 to 41 get "banks/{key}.svg" as logo; the row at index 42, "next", and every
// later row get none.
constexpr size_t kBanksWithLogo = 42;

}  // namespace

const json::array& bankCatalogue() {
  static const json::array banks = [] {
    json::array out;
    size_t i = 0;
    for (const Bank& b : kBanks) {
      json::object o;
      o["key"] = b.key;
      o["name"] = b.name;
      o["color"] = b.color;
      o["text"] = b.text;
      if (b.mark) o["mark"] = b.mark;
      // i counts rows in table order, so the logo cut-off follows the order of kBanks.
      if (i++ < kBanksWithLogo) o["logo"] = std::string("banks/") + b.key + ".svg";
      out.push_back(std::move(o));
    }
    return out;
  }();
  return banks;
}

const json::object& bankOf(std::string_view key) {
  const json::array& banks = bankCatalogue();
  for (const json::value& b : banks) {
    // A linear search over the 47 entries; the first key match wins.
    if (json::getText(b, "key") == key) return b.get_object();
  }
  // Falls back to the last entry, which is "generic" because that row ends kBanks.
  return banks.back().get_object();
}

// An unknown key falls back to "generic", whose key then differs from the one asked for, so
// comparing the returned key filters it out; "generic" itself is excluded explicitly. Example:
// "foo" maps to the "generic" entry and gives false.
bool isCatalogueBank(std::string_view key) { return key != "generic" && json::getText(bankOf(key), "key") == key; }

const std::vector<std::string>& bankAliases(std::string_view key) {
  // std::less<> lets find take the string_view directly, without building a std::string.
  static const std::map<std::string, std::vector<std::string>, std::less<>> aliases = {
      {"nubank", {"nu pagamentos", "nu pagamento"}},
      {"bb", {"bb", "ourocard"}},
      {"itau", {"itaucard", "itau unibanco"}},
      {"inter", {"intermedium", "banco inter"}},
      {"c6", {"c6"}},
      {"bradesco", {"bradescard"}},
      {"mercadopago", {"mercadopago"}},
      {"xp", {"xp"}},
      {"btg", {"btg"}},
      {"pan", {"pan"}},
      {"bv", {"bv"}},
      {"bmg", {"bmg"}},
      {"will", {"will"}},
      {"original", {"original"}},
  };
  // A static empty list, so the returned reference stays valid for keys without aliases.
  static const std::vector<std::string> none;
  auto it = aliases.find(key);
  return it == aliases.end() ? none : it->second;
}

}  // namespace lorva
