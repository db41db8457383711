// The command channel under load and against callers other than the page:
// bursts of concurrent calls, messages the reader must refuse, and frames
// inside the page.
#include <gtest/gtest.h>

#include "tests/window/page_fixture.h"

using namespace vantorel_test;
using nlohmann::json;

namespace {

// Posts `text` to the channel straight from a script, as anything in the page
// could, and gives back the envelope of the answer or the rejection.
std::string post_raw(const std::string& text_expression) {
  // The host answers through the reply's error message, so the envelope is
  // the rejection's message; a value answered, or a rejection of anything
  // else, shows as itself.
  return "return window.webkit.messageHandlers.vantorel.postMessage(" + text_expression +
         ").then(text => ({ answered: text }), rejected => {"
         " try { return JSON.parse(rejected.message); } catch { return { rejected: String(rejected) }; } });";
}

const json kForeign = json::parse(R"({"error":"calls are accepted only from the launcher's own page"})");
const json kNotUnderstood = json::parse(R"({"error":"the call is not understood"})");

}  // namespace

TEST_F(PageTest, BurstsOfConcurrentCallsAreEachAnsweredOnceWithTheirOwnAnswer) {
  // Commands that run on threads of their own and answer at once: each call's
  // answer names its own argument, so a crossed or lost answer shows.
  const auto outcome = session_->execute(R"JS(
    const { invoke } = window.__VANTOREL__.core;
    const rounds = 4, perRound = 1000;
    const wrong = [];
    let settled = 0;
    for (let round = 0; round < rounds; ++round) {
      const calls = [];
      for (let i = 0; i < perRound; ++i) {
        const id = `no/${round}-${i}`;
        const call = i % 4 === 3
          ? invoke('albums', {}).then(ok => { if (!Array.isArray(ok)) wrong.push({ id, ok }); })
          : invoke('content', { id }).then(
              ok => wrong.push({ id, ok }),
              e => { if (e?.detail !== `unsafe path segment: ${id}`) wrong.push({ id, e }); });
        calls.push(call.finally(() => ++settled));
      }
      await Promise.all(calls);
    }
    return { settled, wrong: wrong.slice(0, 5), wrongCount: wrong.length };
  )JS");
  EXPECT_EQ(outcome["settled"], 4000) << outcome.dump();
  EXPECT_EQ(outcome["wrongCount"], 0) << outcome.dump();
  // Still alive and answering.
  EXPECT_EQ(session_->execute(call("bootstrap", "{}"))["ok"]["version"], "0.1.6");
}

TEST_F(PageTest, MessagesThatCannotBeReadSafelyAreRefused) {
  // A message nested far past the reader's depth, through the bridge's own
  // channel, and a raw NUL inside the text: both are refused, neither is cut
  // or crashes the program.
  const std::string deep =
      "'{\"kind\":\"invoke\",\"command\":\"bootstrap\",\"args\":{\"a\":' + '['.repeat(1000000) + "
      "']'.repeat(1000000) + '}}'";
  EXPECT_EQ(session_->execute(post_raw(deep)), kNotUnderstood);
  EXPECT_EQ(session_->execute(post_raw("'{\"kind\":\"invoke\",\"command\":\"bootstrap\"}\\u0000 tail'")),
            kNotUnderstood);
  EXPECT_EQ(session_->execute(post_raw("'not json'")), kNotUnderstood);
  // Deep arguments given to the bridge itself fail in the page or are refused.
  const auto deep_args = session_->execute(
      "let v = 0; for (let i = 0; i < 100000; ++i) v = [v];"
      "return window.__VANTOREL__.core.invoke('bootstrap', { v }).then(ok => 'answered', e => 'refused');");
  EXPECT_EQ(deep_args, "refused");
  const auto deep_within_the_page = session_->execute(
      "let v = 0; for (let i = 0; i < 200; ++i) v = [v];"
      "return window.__VANTOREL__.core.invoke('bootstrap', { v }).then(ok => 'answered', e => e);");
  EXPECT_EQ(deep_within_the_page, "the call is not understood");
  EXPECT_EQ(session_->execute(call("bootstrap", "{}"))["ok"]["version"], "0.1.6");
}

TEST_F(PageTest, OnlyThePagesOwnBridgeCanCall) {
  // Straight onto the channel without the bridge: refused, whatever it asks.
  EXPECT_EQ(session_->execute(post_raw("JSON.stringify({ kind: 'invoke', command: 'bootstrap', args: {} })")),
            kForeign);
  EXPECT_EQ(session_->execute(post_raw("JSON.stringify({ kind: 'operation', name: 'window.show' })")),
            kForeign);
  // Frames the page makes: each one's own channel is refused. The page's
  // policy runs no script inside a frame, so the page posts through the
  // frame's channel itself, as a script inside it would.
  const auto frames = session_->execute(R"JS(
    const fromFrame = async (setup) => {
      const frame = document.createElement('iframe');
      setup(frame);
      const loaded = new Promise((resolve) => frame.addEventListener('load', resolve, { once: true }));
      document.body.append(frame);
      await Promise.race([loaded, new Promise((resolve) => setTimeout(resolve, 2000))]);
      try {
        await frame.contentWindow.webkit.messageHandlers.vantorel
            .postMessage(JSON.stringify({ kind: 'invoke', command: 'bootstrap', args: {} }));
        return 'answered';
      } catch (error) {
        try {
          return JSON.parse(error.message).error ?? 'answered';
        } catch {
          return 'no access';
        }
      } finally {
        frame.remove();
      }
    };
    return {
      blank: await fromFrame(() => {}),
      srcdoc: await fromFrame((f) => { f.srcdoc = '<p>frame</p>'; }),
      sandboxed: await fromFrame((f) => { f.sandbox = 'allow-scripts'; f.srcdoc = '<p>frame</p>'; }),
    };
  )JS");
  const std::string refusal = kForeign["error"];
  EXPECT_EQ(frames["blank"], refusal) << frames.dump();
  EXPECT_EQ(frames["srcdoc"], refusal) << frames.dump();
  EXPECT_TRUE(frames["sandboxed"] == refusal || frames["sandboxed"] == "no access") << frames.dump();
}
