// One registration function per family of operations; operations.cpp calls them all.
#pragma once

#include "engine/api/registry.h"

namespace lorva::api {

void registerMoneyDateOps(Registry& r);     // money, dates, holidays, text
void registerCatalogueOps(Registry& r);     // categories, kinds, payment methods
void registerDocumentOps(Registry& r);      // defaultDocument, normaliseDocument, getDocument, getRecord …
void registerStoreOps(Registry& r);         // upsert, remove, setSettings, replaceData, resetAll …
void registerSyncEnvelopeOps(Registry& r);  // encryptText, decryptEnvelope, buildSyncPayload, hashPin …
void registerSyncServiceOps(Registry& r);   // deviceRequest, accountRequest, accountFileRequest
void registerSyncStorageOps(Registry& r);   // currentTarget, attachmentPath, checkRepository
void registerSyncEngineOps(Registry& r);    // syncNow, pull, push, keepVersion, fingerprint …

}  // namespace lorva::api
