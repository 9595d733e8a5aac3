// Machine translation: the program's entries (one per key, with its targets)
// become the providers' requests, grouped by language pair and format and cut
// at each provider's limit of texts per request; the answers go back per key.

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <tuple>

#include "platform/backend/internal/BackendParts.h"
#include "platform/http/HttpClient.h"
#include "platform/json/ParseJson.h"

namespace platform::backend {

namespace {

using nlohmann::json;
namespace access = tavrine::access;

struct Target {
  std::string id;
  std::string languageCode;
  std::string languageName;  // the chat provider's name of it, when sent
};

// One key as the caller sent it. Items point into these entries and their targets, so a list of
// entries must neither change nor move once itemsOf() has run.
struct Entry {
  std::string key;
  std::string projectLabel;
  std::string sourceText;
  bool html = false;
  std::string sourceLanguageCode;
  std::vector<Target> targets;
};

// One text into one language.
struct Item {
  // After run() an item has either a translation or an error. The two pointers lead back to the
  // key and the target that the answer is reported under.
  const Entry* entry;
  const Target* target;
  std::optional<std::string> translation;
  std::optional<Refusal> error;
};

Entry readEntry(const json& j) {
  if (!j.is_object()) throw Refusal(400, "invalidRequest", "a translation request must be an object");
  Entry e;
  e.key = textField(j, "key");
  e.projectLabel = textField(j, "projectId", false);
  e.sourceText = textField(j, "sourceText");
  // Only the exact value "text/html" counts as HTML; any other type is sent as plain text.
  e.html = textField(j, "mimeType", false) == "text/html";
  e.sourceLanguageCode = textField(j, "sourceLanguageCode", false);
  auto targets = j.find("translationTargets");
  // An empty list is accepted: such an entry yields no items and is answered with no translations,
  // not refused.
  if (targets == j.end() || !targets->is_array())
    throw Refusal(400, "invalidRequest", "the request has no \"translationTargets\"");
  for (const auto& t : *targets) {
    if (!t.is_object()) throw Refusal(400, "invalidRequest", "a translation target must be an object");
    e.targets.push_back({textField(t, "id"), textField(t, "languageCode"),
                         textField(t, "englishNameCountryAndIdentifier", false)});
  }
  return e;
}

// Names for messages. Whatever is neither "deepl" nor "google" counts as the chat provider, so
// callers must have settled on a known provider before.
std::string providerName(const std::string& provider) {
  if (provider == "deepl") return "DeepL";
  if (provider == "google") return "Google Translation";
  return "the chat-completions provider";
}

// Called after the access checks, so a caller without the right role gets a 403 and does not learn
// which providers are set up.
void requireConfigured(const BackendSettings& s, const std::string& provider) {
  const bool configured = provider == "deepl"    ? !s.deepl.authKey.empty()
                          : provider == "google" ? !s.google.apiKey.empty()
                                                 : !s.chat.apiKey.empty();
  if (!configured)
    throw Refusal(503, "providerNotConfigured",
                  "machine translation by " + providerName(provider) + " is not set up: the backend's settings have no key for it");
}

// Turns the providers' spelling into that of locale ids, for instance "pt-BR" into "pt_BR"; letter
// case is left as it is.
std::string mtLocaleId(std::string id) {
  std::replace(id.begin(), id.end(), '-', '_');
  return id;
}

// A member of a project of texts whose role may change its keys, as the
// project's cards ask, and write the values of every target language.
void checkMayTranslate(const Backend::Impl& b, const Caller& caller, const std::string& projectId,
                       const std::string& orgId, const std::vector<Entry>& entries) {
  // An empty organization is refused before any membership is looked up, so a project without one
  // is never open to translation.
  if (orgId.empty() || !caller.membership(orgId, projectId))
    throw Refusal(403, "permissionDenied", "not a member of the project " + projectId);
  const bool texts = b.holdsTextKeys(projectId);
  if (!access::mayChangeTextKeys(caller.table, orgId, projectId, texts))
    throw Refusal(403, "permissionDenied",
                  texts ? "the member's role may not translate the project " + projectId + " by machine"
                        : "the project " + projectId + " holds documents, which are not translated by machine");
  // A set, so a batch of a hundred keys into DE and FR asks for two languages and not for two
  // hundred targets.
  std::set<std::string> languages;
  for (const auto& e : entries)
    for (const auto& t : e.targets) languages.insert(t.languageCode);
  for (const auto& code : languages) {
    std::string id = mtLocaleId(code);
    std::string lower = id;
    // Lowers only the part before the first underscore: "PT-BR" has become "PT_BR" and now gives
    // "pt_BR", and "DE" gives "de". The region keeps its case.
    for (std::size_t i = 0; i < lower.size() && lower[i] != '_'; ++i) lower[i] = static_cast<char>(std::tolower(lower[i]));
    // Either spelling is enough, since the caller's codes may be in the provider's capitals while
    // the rights are held per locale id. One language without the right refuses the whole request.
    if (access::canInProject(caller.table, access::Verb::write, access::entity::translationValue, id, projectId, orgId) ||
        access::canInProject(caller.table, access::Verb::write, access::entity::translationValue, lower, projectId, orgId))
      continue;
    throw Refusal(403, "permissionDenied", "the member's role may not change values in " + code + " in the project " + projectId);
  }
}

// Tells failures that the next request would very likely meet again, such as a rate limit or a
// refused key, from those of a single text or language. run() uses it to stop sending,
// translateBatch() to fail the batch as a whole.
bool stopsTheRest(const Refusal& r) {
  return r.status == 429 || r.status == 504 || r.status == 503 || r.code == "providerRefusedKey" ||
         r.code == "providerUnreachable";
}

json postJson(const Backend::Impl& backend, const Budget& budget, const std::string& url, http::Headers headers,
              const json& body, const std::string& provider) {
  http::HttpRequest request;
  request.method = http::Method::post;
  request.url = url;
  request.headers = std::move(headers);
  request.headers.emplace_back("Content-Type", "application/json");
  request.headers.emplace_back("Accept", "application/json");
  request.body = body.dump();
  // The budget goes along with the request, so the limit that run() checks between requests also
  // reaches the single provider call.
  auto response = backend.callProvider(std::move(request), provider, false, &budget);
  auto answer = platform::parseJsonOrDiscarded(response.body);
  // The parser reports bad JSON by a discarded value, not by throwing. A valid answer that is no
  // object, such as a bare list, is refused as well, so callers may look up fields at once.
  if (answer.is_discarded() || !answer.is_object())
    throw Refusal(502, "providerAnswerUnreadable", provider + " answered with something that is not JSON");
  return answer;
}

using Texts = std::vector<std::string>;

Texts deeplTranslate(const Backend::Impl& b, const Budget& budget, const Texts& texts, const std::string& source, const std::string& target,
                     bool html) {
  json body{{"text", texts}, {"target_lang", target}};
  // Without a source language the field is left out, and DeepL detects the language itself.
  if (!source.empty()) body["source_lang"] = source;
  if (html) body["tag_handling"] = "html";
  auto answer = postJson(b, budget, b.settings.deepl.url + "/v2/translate",
                         {{"Authorization", "DeepL-Auth-Key " + b.settings.deepl.authKey}}, body, "DeepL");
  // Answers are matched to texts by position alone. An element without a string is skipped, which
  // makes the list shorter, and run() then refuses the group instead of giving texts the wrong
  // translations.
  Texts out;
  auto list = answer.find("translations");
  if (list != answer.end() && list->is_array())
    for (const auto& t : *list)
      if (t.is_object() && t.contains("text") && t["text"].is_string()) out.push_back(t["text"].get<std::string>());
  return out;
}

Texts googleTranslate(const Backend::Impl& b, const Budget& budget, const Texts& texts, const std::string& source, const std::string& target,
                      bool html) {
  json body{{"q", texts}, {"target", target}, {"format", html ? "html" : "text"}};
  if (!source.empty()) body["source"] = source;
  // The key travels as a header, never in an address that logs keep.
  auto answer = postJson(b, budget, b.settings.google.url + "/language/translate/v2",
                         {{"X-Goog-Api-Key", b.settings.google.apiKey}}, body, "Google Translation");
  // The list sits one level deeper here, under "data". A missing or odd-shaped level leaves the
  // result empty, which run() turns into an error through its count of texts.
  Texts out;
  auto data = answer.find("data");
  if (data != answer.end() && data->is_object()) {
    auto list = data->find("translations");
    if (list != data->end() && list->is_array())
      for (const auto& t : *list)
        if (t.is_object() && t.contains("translatedText") && t["translatedText"].is_string())
          out.push_back(t["translatedText"].get<std::string>());
  }
  return out;
}

// One item per request, as the answer is free text that could not be split reliably among several.
// Throws a Refusal when no translation can be read from it.
std::string chatTranslate(const Backend::Impl& b, const Budget& budget, const Item& item) {
  const auto& target = *item.target;
  // The name reads better in an instruction than a code, which is used only when no name was sent.
  // With neither name nor source code, it says "from its language into DE".
  const std::string into = target.languageName.empty() ? target.languageCode : target.languageName;
  const std::string from = item.entry->sourceLanguageCode.empty() ? "its language" : item.entry->sourceLanguageCode;
  std::string instruction = "You translate user interface texts of software. Translate the user's text from " + from +
                            " into " + into +
                            ". Keep placeholders, markup, line breaks and surrounding spaces exactly as they are. "
                            "Answer with the translation only.";
  if (item.entry->html) instruction += " The text is HTML: translate only the text between the tags.";
  // The text to translate is a message of its own, apart from the instruction. Temperature 0 keeps
  // the wording as steady as the model allows.
  json body{{"model", b.settings.chat.model},
            {"temperature", 0},
            {"messages", json::array({json{{"role", "system"}, {"content", instruction}},
                                      json{{"role", "user"}, {"content", item.entry->sourceText}}})}};
  auto answer = postJson(b, budget, b.settings.chat.url + "/v1/chat/completions",
                         {{"Authorization", "Bearer " + b.settings.chat.apiKey}}, body, "the chat-completions provider");
  auto choices = answer.find("choices");
  if (choices != answer.end() && choices->is_array() && !choices->empty()) {
    const auto& first = (*choices)[0];
    if (first.is_object() && first.contains("message") && first["message"].is_object()) {
      const auto& content = first["message"].find("content");
      // Only a string is taken; a null or structured content falls through to the refusal below.
      if (content != first["message"].end() && content->is_string()) return content->get<std::string>();
    }
  }
  throw Refusal(502, "providerAnswerUnreadable", "the chat-completions provider's answer holds no translation");
}

// Translates every item; an item's failure stays on the item. Nothing is
// sent once the budget is spent: the rest fail with the reason.
void run(const Backend::Impl& b, const Budget& budget, const std::string& provider, std::vector<Item>& items) {
  // Once set it stays set: every later item gets this reason and nothing more is sent. It comes
  // from the spent budget or from a failure that stopsTheRest() accepts.
  std::optional<Refusal> stop;
  if (provider == "chatgpt") {
    for (auto& item : items) {
      if (!stop) stop = budget.spent();
      if (stop) {
        item.error = *stop;
        continue;
      }
      try {
        item.translation = chatTranslate(b, budget, item);
      } catch (const Refusal& r) {
        item.error = r;
        if (stopsTheRest(r)) stop = r;
      }
    }
    return;
  }
  const std::size_t limit = provider == "deepl" ? b.settings.deepl.maxTextsPerRequest : b.settings.google.maxTextsPerRequest;
  // A provider request carries one source, one target and one format, so these three form the
  // group's key. One key into DE, FR and IT makes three groups. The pointers stay valid because
  // items is not resized here.
  std::map<std::tuple<std::string, std::string, bool>, std::vector<Item*>> groups;
  for (auto& item : items)
    groups[{item.entry->sourceLanguageCode, item.target->languageCode, item.entry->html}].push_back(&item);
  for (auto& [pair, group] : groups) {
    for (std::size_t start = 0; start < group.size(); start += limit) {
      // With 120 texts and a limit of 50 the slices are 0 to 50, 50 to 100 and 100 to 120, so
      // three requests.
      const std::size_t end = std::min(group.size(), start + limit);
      if (!stop) stop = budget.spent();
      if (stop) {
        for (std::size_t i = start; i < end; ++i) group[i]->error = *stop;
        // Goes on instead of breaking off, so that every remaining item receives its error; the
        // answers rely on that.
        continue;
      }
      Texts texts;
      for (std::size_t i = start; i < end; ++i) texts.push_back(group[i]->entry->sourceText);
      try {
        const auto& [source, target, html] = pair;
        Texts out = provider == "deepl" ? deeplTranslate(b, budget, texts, source, target, html)
                                        : googleTranslate(b, budget, texts, source, target, html);
        // Checked before anything is stored, so a slice is taken whole or refused whole: two
        // answers to three texts give all three an error.
        if (out.size() != texts.size())
          throw Refusal(502, "providerAnswerUnreadable", providerName(provider) + " answered a different number of texts");
        // The answers count from zero in each slice: item 50 of the second slice takes out[0].
        for (std::size_t i = start; i < end; ++i) group[i]->translation = std::move(out[i - start]);
      } catch (const Refusal& r) {
        // The failure covers this slice only; other slices and languages are still tried unless it
        // is of the kind that stops the rest.
        for (std::size_t i = start; i < end; ++i) group[i]->error = r;
        if (stopsTheRest(r)) stop = r;
      }
    }
  }
}

// Flattens entries into one item per target, in the order sent, so the first item's error belongs
// to the first target of the first entry that has one.
std::vector<Item> itemsOf(const std::vector<Entry>& entries) {
  std::vector<Item> items;
  for (const auto& e : entries)
    for (const auto& t : e.targets) items.push_back({&e, &t, std::nullopt, std::nullopt});
  return items;
}

json answerOf(const Entry& e, const std::vector<Item>& items) {
  json targets = json::array();
  // Entries are told apart by address, not by key, so two entries with the same key keep their own
  // translations. It also means that e must be the element itself and not a copy. Failed targets
  // are simply absent.
  for (const auto& item : items)
    if (item.entry == &e && item.translation)
      targets.push_back({{"id", item.target->id}, {"languageCode", item.target->languageCode}, {"translatedText", *item.translation}});
  return {{"key", e.key}, {"sourceText", e.sourceText}, {"sourceLanguageCode", e.sourceLanguageCode}, {"translatedTargets", targets}};
}

}  // namespace

// Translates one entry, which is the request's whole body. Project and rights are settled before
// the provider's settings are looked at, and nothing is sent until all of that has passed.
BackendResponse translateSingle(const Backend::Impl& b, const BackendRequest& request, const std::string& provider) {
  const Caller caller = b.authenticate(request);
  const json body = parseBody(request);
  std::vector<Entry> entries{readEntry(body)};
  // A reference into the list, because answerOf() compares addresses and would find no items for a
  // copy.
  const Entry& entry = entries.front();
  if (entry.projectLabel.empty()) throw Refusal(403, "permissionDenied", "the request names no project");
  // The entry names its project by its cloud label; the caller must belong to it.
  std::string projectId, orgId;
  // Several projects may carry the same label; the first one the caller belongs to is taken.
  for (const auto& p : b.services.store->where("projects", "googleCloudLabel", entry.projectLabel)) {
    const std::string org = text(p.data, "organizationId");
    if (caller.membership(org, p.id)) {
      projectId = p.id;
      orgId = org;
      break;
    }
  }
  // An unknown label and a project of others get the same refusal, so the answer does not reveal
  // whether the label exists.
  if (projectId.empty()) throw Refusal(403, "permissionDenied", "not a member of the request's project");
  checkMayTranslate(b, caller, projectId, orgId, entries);
  requireConfigured(b.settings, provider);
  auto items = itemsOf(entries);
  run(b, b.budgetOf(request, "translate the rest again"), provider, items);
  // One key: a failure of every target is the failure of the request.
  bool any = items.empty();
  for (const auto& i : items) any = any || i.translation.has_value();
  // Here there is at least one item and none has a translation, so run() has left an error on the
  // first. If only some targets fail, the answer holds the others and gives no reasons.
  if (!any) throw *items.front().error;
  return jsonResponse(answerOf(entry, items));
}

// Translates many keys of one project, named once for the batch; the entries' own project labels
// are not used. Unlike the single form, it reports each failed target beside the translations.
BackendResponse translateBatch(const Backend::Impl& b, const BackendRequest& request) {
  const Caller caller = b.authenticate(request);
  const json body = parseBody(request);
  std::string provider = textField(body, "provider");
  // Other ids accepted for the same three providers. They are replaced at once, because run(),
  // requireConfigured() and providerName() compare with the short names.
  if (provider == "0nQq52LUwRFshCKmuKSM") provider = "google";
  if (provider == "zh1AXVKHAOLXgk6iYEAf") provider = "deepl";
  if (provider == "GDCbKbbaGbDX0PQzezSO") provider = "chatgpt";
  if (provider != "google" && provider != "deepl" && provider != "chatgpt")
    throw Refusal(400, "invalidRequest", "there is no machine-translation provider \"" + provider + "\"");
  const std::string projectId = textField(body, "projectId");
  std::vector<Entry> entries;
  auto list = body.find("requests");
  if (list == body.end() || !list->is_array()) throw Refusal(400, "invalidRequest", "the request has no \"requests\"");
  // One malformed entry refuses the whole batch, before anything has been sent. The list is
  // complete before itemsOf() takes addresses into it.
  for (const auto& j : *list) entries.push_back(readEntry(j));
  const std::string orgId = b.projectOrg(projectId);
  checkMayTranslate(b, caller, projectId, orgId, entries);
  requireConfigured(b.settings, provider);

  auto items = itemsOf(entries);
  run(b, b.budgetOf(request, "translate the rest again"), provider, items);
  bool any = items.empty();
  // A batch without items counts as a success. If all items failed, the first one's error decides:
  // a 429 fails the batch, while a failure tied to the texts still gives an answer listing each
  // one.
  for (const auto& i : items) any = any || i.translation.has_value();
  // Nothing came through and the provider is the cause: the whole batch fails so.
  if (!any && stopsTheRest(*items.front().error)) throw *items.front().error;

  // Every key and language that got no translation, with the reason.
  json translations = json::array(), failures = json::array();
  for (const auto& e : entries) {
    // An entry without targets has nothing that could fail, so it is answered with an empty list
    // of translations.
    bool translated = e.targets.empty();
    for (const auto& item : items) {
      if (item.entry != &e) continue;
      if (item.translation) {
        // One target is enough. A key with DE translated and FR failed appears in both lists:
        // under translations with DE, under failures with FR.
        translated = true;
        continue;
      }
      const Refusal why = item.error ? *item.error
                                     : Refusal(502, "providerAnswerUnreadable", providerName(provider) + " sent no translation back");
      json failure{{"key", e.key}, {"id", item.target->id}, {"languageCode", item.target->languageCode},
                   {"errorCode", why.code}, {"errorMessage", std::string(why.what())}};
      // Present only when the failure says how long to wait, so its absence means unknown and not
      // zero.
      if (why.retryAfter) failure["retryAfter"] = *why.retryAfter;
      failures.push_back(std::move(failure));
    }
    // A key with no translated target appears under failures alone.
    if (translated) translations.push_back(answerOf(e, items));
  }
  return jsonResponse({{"translations", translations}, {"failures", failures}});
}

}  // namespace platform::backend
