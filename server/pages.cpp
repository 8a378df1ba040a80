#include "server/pages.h"

namespace lorva::server {

std::string_view placeholderPage() {
  return R"(<!doctype html>
<html lang="pt-BR">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Lorva</title>
</head>
<body>
<h1>Lorva</h1>
<p>A interface chega em breve. Enquanto isso, o motor responde em <code>/api/call</code>.</p>
</body>
</html>
)";
}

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
