// One registration function per family of operations; operations.cpp calls them all.
#pragma once

#include "engine/api/registry.h"

namespace lorva::api {

void registerMoneyDateOps(Registry& r);     // money, dates, holidays, text
void registerCatalogueOps(Registry& r);     // categories, kinds, payment methods
void registerDocumentOps(Registry& r);      // defaultDocument, normaliseDocument, getDocument, getRecord …
void registerStoreOps(Registry& r);
void registerAppOps(Registry& r);           // appInfo, nowIso         // upsert, remove, setSettings, replaceData, resetAll …

}  // namespace lorva::api
