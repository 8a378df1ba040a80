/*
 * Returns a fixed Portuguese HTML page telling the visitor to open the full address the program
 * printed.
 */
#include "server/pages.h"

namespace lorva::server {

std::string_view openFullAddressPage() {
  return R"(<!doctype html>
<html lang="pt-BR">
<head>
<meta charset="utf-8">
<title>Lorva</title>
</head>
<body>
<p>Abra o endereço completo mostrado pelo Lorva.</p>
</body>
</html>
)";
}

}  // namespace lorva::server
