/*
 * Forwards analytics events to the one AnalyticsClient that setClient stores in a file-wide
 * pointer; every call does nothing until a client is set.
 */
#include <gamecore/GameFlurry.h>

#include <gamecore/AnalyticsClient.h>

namespace gamecore {

namespace {

AnalyticsClient* s_client = nullptr;

} // namespace

void GameFlurry::setClient(AnalyticsClient* client) { s_client = client; }

void GameFlurry::startSession(const char* key) {
    if (!s_client)
        return;
    // Session reports on close and on pause are turned off right after the session starts.
    s_client->startSession(key);
    s_client->setSessionReportsOnClose(false);
    s_client->setSessionReportsOnPause(false);
}

void GameFlurry::endSession() {}

void GameFlurry::logEvent(const lang::String& name) {
    if (s_client)
        s_client->logEvent(name);
}

void GameFlurry::logEvent(const lang::String& name, const Parameters& parameters) {
    if (!s_client)
        return;
    // Names and values go into two parallel arrays in the hashtable's iteration order, so index i
    // of each belongs to the same pair.
    lang::Array<lang::String> names;
    lang::Array<lang::String> values;
    for (lang::HashtableIterator<lang::String, lang::String> it(parameters); it.valid(); it.next()) {
        names.add(it.key());
        values.add(it.value());
    }
    s_client->logEvent(name, names, values);
}

void GameFlurry::logEvent(const lang::String& name, const lang::String& key, const lang::String& value) {
    Parameters parameters;
    parameters[key] = value;
    logEvent(name, parameters);
}

} // namespace gamecore
