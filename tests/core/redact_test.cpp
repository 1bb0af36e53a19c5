#include "core/redact.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/redact_rules.hpp"
#include "platform/text.hpp"
#include "tables/redact_builtins.hpp"

namespace brumlet_core::redact {
namespace {

using Counts = std::map<std::string_view, std::size_t>;

// `n` characters cycling through `alphabet`: tokens of an exact length.
std::string run(std::string_view alphabet, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += alphabet[i % alphabet.size()];
  return out;
}

constexpr std::string_view kAlnum = "aB3dE5gH7jK9mN1pQ2sT4vW6yZ8";
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kHex = "0123456789abcdef";

Redacted redact(std::string_view text) { return redact_with(text, {}); }

using brumlet_platform::text::encode_utf8;

std::vector<Pattern> compiled(std::vector<std::string> patterns) {
  Compiled c = compile_custom(patterns);
  EXPECT_TRUE(c.warnings.empty()) << c.warnings.front();
  return c.patterns;
}

// First in this file, so the rules are compiled under concurrent first use.
TEST(Builtins, ConcurrentFirstUseGivesEveryThreadTheSameResult) {
  const std::string text = "token=ghp_" + run(kAlnum, 36) + "\ncurl -u bob:pw1234 x\n";
  std::vector<Redacted> results(8);
  std::vector<std::thread> threads;
  for (Redacted& r : results) threads.emplace_back([&] { r = redact(text); });
  for (std::thread& t : threads) t.join();
  for (const Redacted& r : results) {
    EXPECT_EQ(r.text, "token=[REDACTED:github-token]\ncurl -u bob:[REDACTED:cli-secret] x\n");
    EXPECT_EQ(r.counts, (Counts{{"cli-secret", 1}, {"github-token", 1}}));
  }
}

TEST(Builtins, EveryRuleCompiles) {
  for (const std::string& e : builtin_errors()) ADD_FAILURE() << e;
}

TEST(Redact, TextWithoutSecretsComesBackUnchanged) {
  for (std::string_view text :
       {std::string_view(""), std::string_view("make: Nothing to be done for 'all'.\n"),
        std::string_view("[  3%] Building CXX object core/CMakeFiles/x.dir/fd.cpp.o\n"
                         "ld: warning: --password-file is deprecated\nkey: value\n")}) {
    Redacted r = redact(text);
    EXPECT_EQ(r.text, text);
    EXPECT_TRUE(r.counts.empty());
  }
}

TEST(Redact, MarkerNamesTheRule) { EXPECT_EQ(marker("jwt"), "[REDACTED:jwt]"); }

// One token that must be redacted and one near miss that must not, per row of
// the vendor table. Each sits inside ordinary words.
struct TokenCase {
  std::string_view rule;
  std::string hit;
  std::string miss;
};

TEST(Tokens, EachRowRedactsItsFormatAndSparesTheNearMiss) {
  const std::vector<TokenCase> cases = {
      {"github-token", "ghp_" + run(kAlnum, 36), "ghp_" + run(kAlnum, 35)},
      {"github-token", "github_pat_" + run(kAlnum, 11) + "_" + run(kAlnum, 10),
       "github_pat_" + run(kAlnum, 21)},
      {"gitlab-token", "glpat-" + run(kAlnum, 20), "glpat-" + run(kAlnum, 19)},
      {"slack-token", "xoxb-1234567890-abc", "xoxz-1234567890-abc"},
      // Exactly 16 after the prefix, then a boundary: a longer run is no key.
      {"aws-access-key", "AKIAIOSFODNN7EXAMPLE", "AKIAIOSFODNN7EXAMPLEX"},
      {"aws-access-key", "ASIA" + run("ABC123", 16), "ASIB" + run("ABC123", 16)},
      {"google-api-key", "AIza" + run(kAlnum, 35), "AIza" + run(kAlnum, 34)},
      {"stripe-key", "sk_live_" + run(kAlnum, 16), "sk_prod_" + run(kAlnum, 16)},
      {"stripe-key", "pk_test_" + run(kAlnum, 24), "pk_test_" + run(kAlnum, 15)},
      // Rows that need a digit and a letter keep letter-only matches.
      {"huggingface-token", "hf_" + run(kAlnum, 30), "hf_" + run(kLetters, 34)},
      {"npm-token", "npm_" + run(kAlnum, 36), "npm_" + run(kAlnum, 37)},
      {"api-key", "sk-proj-" + run(kAlnum, 24), "sk-this-is-not-a-secret_key-at-all"},
      {"jwt",
       "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U",
       "eyJhbGciOiJIUzI1NiJ9.aGVsbG8gd29ybGQh.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U"},
      {"slack-webhook", "https://hooks.slack.com/services/T0000/B0000/" + run(kAlnum, 24),
       "https://hooks.slack.com/apps/T0000/B0000/" + run(kAlnum, 24)},
      {"pypi-token", "pypi-AgEIcHlwaS5vcmc" + run(kAlnum, 30),
       "pypi-AgEIcHlwaS5vcmd" + run(kAlnum, 30)},
      {"digitalocean-token", "dop_v1_" + run(kHex, 64), "dop_v1_" + run(kHex, 63)},
      {"sendgrid-key", "SG." + run(kAlnum, 22) + "." + run(kAlnum, 43),
       "SG." + run(kAlnum, 22) + "." + run(kAlnum, 42)},
      {"twilio-key", "SK" + run(kHex, 32), "SK" + run("abcdef", 32)},
      {"shopify-token", "shpat_" + run("0123456789ABCDEF", 32), "shpxx_" + run(kHex, 32)},
      {"stripe-webhook-secret", "whsec_" + run(kAlnum, 24), "whsec_" + run(kLetters, 30)},
      {"resend-key", "re_ab12cd34_" + run(kAlnum, 20), "re_abcdefgh_" + run(kLetters, 20)},
      {"supabase-token", "sbp_" + run(kHex, 40), "sbp_" + run(kHex, 41)},
      {"groq-key", "gsk_" + run(kAlnum, 40), "gsk_" + run(kLetters, 40)},
      {"xai-key", "xai-" + run(kAlnum, 40), "xai-" + run(kLetters, 40)},
      {"google-oauth-token", "ya29." + run(kAlnum, 30), "ya29." + run(kAlnum, 29)},
      {"age-secret-key", "AGE-SECRET-KEY-1" + run("QWERTY0123", 58),
       "AGE-SECRET-KEY-1" + run("QWERTY0123", 57)},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.hit);
    Redacted hit = redact("got " + c.hit + " here");
    EXPECT_EQ(hit.text, "got " + marker(c.rule) + " here");
    EXPECT_EQ(hit.counts, (Counts{{c.rule, 1}}));
    const std::string miss = "got " + c.miss + " here";
    EXPECT_EQ(redact(miss).text, miss);
  }
}

TEST(Tokens, NeedAWordBoundaryInFront) {
  const std::string glued = "xghp_" + run(kAlnum, 36) + " mask-" + run(kAlnum, 24);
  EXPECT_EQ(redact(glued).text, glued);
}

// The single patterns: input, expected output and the counts.
struct Case {
  std::string input;
  std::string output;
  Counts counts;
};

void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Redacted r = redact(c.input);
    EXPECT_EQ(r.text, c.output);
    EXPECT_EQ(r.counts, c.counts);
  }
}

TEST(SinglePatterns, RedactTheSecretPartAndSpareNearMisses) {
  expect_cases({
      // Private keys: the whole block, or to the end when it is cut off.
      {"a\n-----BEGIN RSA PRIVATE KEY-----\nMIIEow\nIBAAK\n-----END RSA PRIVATE KEY-----\nb",
       "a\n[REDACTED:private-key]\nb",
       {{"private-key", 1}}},
      {"-----BEGIN PGP PRIVATE KEY BLOCK-----\nx\n-----END PGP PRIVATE KEY BLOCK----- ok",
       "[REDACTED:private-key] ok",
       {{"private-key", 1}}},
      {"log: -----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXk",
       "log: [REDACTED:private-key]",
       {{"private-key", 1}}},
      {"-----BEGIN PUBLIC KEY-----\nMIIB\n-----END PUBLIC KEY-----",
       "-----BEGIN PUBLIC KEY-----\nMIIB\n-----END PUBLIC KEY-----",
       {}},
      // URL passwords: scheme, user, ":" and "@" stay.
      {"git clone https://bob:hunter2@example.com/r.git",
       "git clone https://bob:[REDACTED:url-password]@example.com/r.git",
       {{"url-password", 1}}},
      {"https://bob:[REDACTED:custom]@example.com",
       "https://bob:[REDACTED:custom]@example.com",
       {}},
      {"http://localhost:8080/a@b", "http://localhost:8080/a@b", {}},
      // One-time-password provisioning URIs.
      {"otpauth://totp/Acme:bob?secret=JBSWY3DPEHPK3PXP&issuer=Acme done",
       "[REDACTED:otpauth-uri] done",
       {{"otpauth-uri", 1}}},
      {"otpauth://totp/Acme:bob?issuer=Acme", "otpauth://totp/Acme:bob?issuer=Acme", {}},
      // Labelled secrets: an unbroken Base32 run after an otp-style label,
      // even without a digit from 2 to 7.
      {"TOTP secret: JBSWY3DPEHPK3PXP", "TOTP secret: [REDACTED:otp-secret]", {{"otp-secret", 1}}},
      {"otp: ABCDEFGHIJKLMNOP", "otp: [REDACTED:otp-secret]", {{"otp-secret", 1}}},
      {"mfa = jbsw-y3dp-ehpk-3pxp", "mfa = [REDACTED:otp-secret]", {{"otp-secret", 1}}},
      {"otp: ABCDEFGHIJKLMNO", "otp: ABCDEFGHIJKLMNO", {}},
      {"otp: AbCdEfGhIjKlMnOp", "otp: AbCdEfGhIjKlMnOp", {}},
      // Grouped secrets: capitals in groups of four need a digit from 2 to 7.
      {"key JBSW Y3DP EHPK 3PXP.", "key [REDACTED:otp-secret].", {{"otp-secret", 1}}},
      {"key jbsw y3dp ehpk 3pxp q", "key [REDACTED:otp-secret]", {{"otp-secret", 1}}},
      // A short word after the groups is not part of the key.
      {"key JBSW Y3DP EHPK 3PXP and more",
       "key [REDACTED:otp-secret] and more",
       {{"otp-secret", 1}}},
      {"ABCD EFGH IJKL MNOP", "ABCD EFGH IJKL MNOP", {}},
      {"JBSW Y3DP EHPK", "JBSW Y3DP EHPK", {}},
      // A lone user part: at least 20 bytes, or a digit.
      {"https://abcdefghijklmnopqrstu@host/x",
       "https://[REDACTED:url-token]@host/x",
       {{"url-token", 1}}},
      {"https://abc123def456@host", "https://[REDACTED:url-token]@host", {{"url-token", 1}}},
      {"ssh://deploymentuser@host", "ssh://deploymentuser@host", {}},
      // Authorization runs before bearer: counted once, the scheme word stays.
      {"Authorization: Bearer abcdefghijklmnop123456",
       "Authorization: Bearer [REDACTED:authorization]",
       {{"authorization", 1}}},
      {"\"authorization\": \"Basic dXNlcjpwYXNz\"",
       "\"authorization\": \"Basic [REDACTED:authorization]\"",
       {{"authorization", 1}}},
      {"Authorization: Bearer short", "Authorization: Bearer short", {}},
      {"sent with bearer abcdefghijklmnopqrstuvwxyz ok",
       "sent with bearer [REDACTED:bearer-token] ok",
       {{"bearer-token", 1}}},
      {"bearer abcdefghijklmno", "bearer abcdefghijklmno", {}},
      // Cookie headers: one hit per header, however many pairs.
      {"Cookie: session=abc123; theme=dark",
       "Cookie: session=[REDACTED:cookie]; theme=[REDACTED:cookie]",
       {{"cookie", 1}}},
      {"Set-Cookie: Path=/; Max-Age=3600; SameSite=Lax",
       "Set-Cookie: Path=/; Max-Age=3600; SameSite=Lax",
       {}},
      {"cookie: a=b ; c=d", "cookie: a=b ; c=[REDACTED:cookie]", {{"cookie", 1}}},
      {"Cookie: flag; x=", "Cookie: flag; x=", {}},
      // Secret-named flags.
      {"deploy --api-key=abc123 --region eu",
       "deploy --api-key=[REDACTED:cli-secret] --region eu",
       {{"cli-secret", 1}}},
      {"login --db-password 'hunter 2'",
       "login --db-password '[REDACTED:cli-secret]'",
       {{"cli-secret", 1}}},
      {"run --token=true --password $PASSWORD --secret ****",
       "run --token=true --password $PASSWORD --secret ****",
       {}},
      // Secret-named assignments.
      {"export API_KEY=abc123", "export API_KEY=[REDACTED:assignment]", {{"assignment", 1}}},
      {"{\"password\": \"abcdefgh\"}",
       "{\"password\": \"[REDACTED:assignment]\"}",
       {{"assignment", 1}}},
      {"client_secret: s3cr3t-value", "client_secret: [REDACTED:assignment]", {{"assignment", 1}}},
      {"MY_KEY=abcd1234efgh", "MY_KEY=[REDACTED:assignment]", {{"assignment", 1}}},
      {"password: abcdefghij", "password: abcdefghij", {}},
      {"password=abcdefghij", "password=[REDACTED:assignment]", {{"assignment", 1}}},
      {"token: null, secret: None, password = \"********\"",
       "token: null, secret: None, password = \"********\"",
       {}},
      {"ssh_public_key=AAAAB3NzaC1yc2EAAAADAQAB pubkey: c3NoLWVkMjU1MTkgQUFBQUM",
       "ssh_public_key=AAAAB3NzaC1yc2EAAAADAQAB pubkey: c3NoLWVkMjU1MTkgQUFBQUM",
       {}},
      {"cache_key: abcdefgh12345678", "cache_key: abcdefgh12345678", {}},
      {"MY_KEY=<your key>", "MY_KEY=<your key>", {}},
      {"db_pass: something12", "db_pass: something12", {}},
      {"token: config.auth.value", "token: config.auth.value", {}},
      // The cookie rule first takes "Cookie:" after "password=" for a header
      // and swallows the real one; once the assignment is redacted, the real
      // header is found too.
      {"password=Cookie: a=b c; Cookie: sid=abc123",
       "password=[REDACTED:assignment] a=b c; Cookie: sid=[REDACTED:cookie]",
       {{"assignment", 1}, {"cookie", 1}}},
  });
}

TEST(ArgRules, RedactTheSecretArgumentsOfKnownPrograms) {
  expect_cases({
      {"curl -u bob:s3cret https://x",
       "curl -u bob:[REDACTED:cli-secret] https://x",
       {{"cli-secret", 1}}},
      {"curl --user='bob:pa ss' https://x",
       "curl --user='bob:[REDACTED:cli-secret]' https://x",
       {{"cli-secret", 1}}},
      {"curl -u bob https://x", "curl -u bob https://x", {}},
      {"curl -b 'sid=abc; lang=en' https://x",
       "curl -b 'sid=[REDACTED:cookie]; lang=[REDACTED:cookie]' https://x",
       {{"cookie", 1}}},
      {"curl -b cookies.txt https://x", "curl -b cookies.txt https://x", {}},
      // The database password sticks to "-p".
      {"mysql -u root -phunter2 shop",
       "mysql -u root -p[REDACTED:cli-secret] shop",
       {{"cli-secret", 1}}},
      {"mysql -u root -p shop", "mysql -u root -p shop", {}},
      {"sshpass -p hunter2 ssh host",
       "sshpass -p [REDACTED:cli-secret] ssh host",
       {{"cli-secret", 1}}},
      {"docker  login -p hunter2 registry",
       "docker  login -p [REDACTED:cli-secret] registry",
       {{"cli-secret", 1}}},
      {"redis-cli -a hunter2 ping", "redis-cli -a [REDACTED:cli-secret] ping", {{"cli-secret", 1}}},
      {"redis-cli -a $REDIS_PASSWORD ping", "redis-cli -a $REDIS_PASSWORD ping", {}},
      {"openssl enc -pass pass:hunter2 -in f",
       "openssl enc -pass pass:[REDACTED:cli-secret] -in f",
       {{"cli-secret", 1}}},
      {"openssl enc -pass env:VAR -in f", "openssl enc -pass env:VAR -in f", {}},
      {"aws configure set aws_secret_access_key abc123xyz",
       "aws configure set aws_secret_access_key [REDACTED:cli-secret]",
       {{"cli-secret", 1}}},
      {"aws configure set region eu-west-1", "aws configure set region eu-west-1", {}},
      {"gh secret set API --body abc123",
       "gh secret set API --body [REDACTED:cli-secret]",
       {{"cli-secret", 1}}},
      {"gh secret list --body abc123", "gh secret list --body abc123", {}},
      // A path in front is the program; a longer word ending in its name is not.
      {"/usr/bin/curl -u bob:pw1234 x",
       "/usr/bin/curl -u bob:[REDACTED:cli-secret] x",
       {{"cli-secret", 1}}},
      {"mycurl -u bob:pw1234 x", "mycurl -u bob:pw1234 x", {}},
      // Only the lines a program stands on.
      {"$ curl -u a:b1234567 x\nother -u c:d9876543\n  curl -u e:f\n",
       "$ curl -u a:[REDACTED:cli-secret] x\nother -u c:d9876543\n  curl -u "
       "e:[REDACTED:cli-secret]\n",
       {{"cli-secret", 2}}},
  });
}

TEST(Redact, CountsEveryRuleOfAMixedText) {
  const std::string text = "export GITHUB_TOKEN=ghp_" + run(kAlnum, 36) +
                           "\ncurl -u bob:pw1234 -H 'Authorization: Bearer abcdefghijklmnop' "
                           "https://alice:hunter2@example.com\nCookie: a=1; b=2\nCookie: c=3\n";
  Redacted r = redact(text);
  EXPECT_EQ(r.counts, (Counts{{"authorization", 1},
                              {"cli-secret", 1},
                              {"cookie", 2},
                              {"github-token", 1},
                              {"url-password", 1}}));
}

TEST(Redact, IsIdempotent) {
  // Everything the tables redact, in one text and one by one: a second run
  // finds nothing, so markers are never redacted again.
  const std::vector<std::string> texts = {
      "ghp_" + run(kAlnum, 36) + " AKIAIOSFODNN7EXAMPLE sk-proj-" + run(kAlnum, 24),
      "-----BEGIN EC PRIVATE KEY-----\nMHcC\n-----END EC PRIVATE KEY-----",
      "https://bob:hunter2@example.com https://abc123def456@host",
      "otpauth://totp/x?secret=JBSWY3DPEHPK3PXP TOTP secret: JBSWY3DPEHPK3PXP JBSW Y3DP EHPK 3PXP",
      "Authorization: Bearer abcdefghijklmnop123456\nbearer abcdefghijklmnopqrstuvwxyz",
      "Cookie: session=abc123; theme=dark\ncurl -b 'sid=abc' -u bob:pw https://x",
      "mysql -phunter2; sshpass -p x ssh h; redis-cli -a pw; openssl x -pass pass:pw",
      "aws configure set aws_secret_access_key abc123\ngh secret set X --body abc",
      "run --api-key=abc123 --password 'x y'\nexport API_KEY=abc123 password=\"pw\"",
      "{\"password\": \"abcdefgh\", \"client_secret\": \"s3cr3t-value\", \"MY_KEY\": 1}",
      "token=ghp_" + run(kAlnum, 36) + " password: eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.dozjg",
  };
  std::string all;
  for (const std::string& t : texts) all += t + "\n";
  std::vector<std::string> inputs = texts;
  inputs.push_back(all);
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    Redacted once = redact(input);
    EXPECT_FALSE(once.counts.empty());
    Redacted twice = redact(once.text);
    EXPECT_EQ(twice.text, once.text);
    EXPECT_TRUE(twice.counts.empty());
  }
}

TEST(Redact, IsIdempotentOnShuffledFragments) {
  // Secrets, labels and punctuation glued in random orders find the places
  // where one rule's marker looks like another rule's secret.
  const std::vector<std::string> fragments = {
      "ghp_" + run(kAlnum, 36),
      "AKIAIOSFODNN7EXAMPLE",
      "sk-" + run(kAlnum, 24),
      "https://",
      "http://bob:",
      "user",
      "@",
      "hunter2",
      "abc123def456ghi",
      "password",
      "API_KEY",
      "token",
      "_key",
      "secret",
      "otp",
      "TOTP secret",
      "JBSWY3DPEHPK3PXP",
      "JBSW Y3DP EHPK 3PXP",
      "Authorization",
      "Bearer ",
      "bearer ",
      "Cookie",
      "a=1",
      "; ",
      "curl",
      "mysql",
      "-p",
      "-u ",
      "--token",
      "--password=",
      "pass:",
      " ",
      "  ",
      "\n",
      "=",
      ": ",
      ":",
      "'",
      "\"",
      "[REDACTED:jwt]",
      "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.dozjgNryP4J3",
      "-----BEGIN PRIVATE KEY-----",
      "-----END PRIVATE KEY-----",
      "otpauth://totp/x?secret=",
  };
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
  std::uniform_int_distribution<int> length(1, 14);
  for (int i = 0; i < 3000; ++i) {
    std::string input;
    for (int n = length(random); n > 0; --n) input += fragments[pick(random)];
    Redacted once = redact(input);
    Redacted twice = redact(once.text);
    ASSERT_EQ(twice.text, once.text) << "input: " << input;
    ASSERT_TRUE(twice.counts.empty()) << "input: " << input;
  }
}

TEST(Redact, TakesAnyBytes) {
  // Callers should pass UTF-8, but stray bytes (cut sequences, NUL, lone
  // continuation bytes) next to secrets must neither break a pass nor make
  // a second run find more.
  const std::vector<std::string> fragments = {
      "\xE2\x80",   "\xA6",
      "\xFF",       std::string(1, '\0'),
      "\xC3",       "\xF0\x9F\x98",
      "\u2026",     "\u00a0",
      "password=",  "pw123456",
      "Cookie: a=", "curl -u b:",
      "\n",         "https://u:",
      "@",          "ghp_" + run(kAlnum, 36),
      "[REDACTED:", "]",
      "'",          " ",
  };
  std::mt19937 random(99);
  std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
  std::uniform_int_distribution<int> length(0, 16);
  for (int i = 0; i < 2000; ++i) {
    std::string input;
    for (int n = length(random); n > 0; --n) input += fragments[pick(random)];
    Redacted once = redact(input);
    Redacted twice = redact(once.text);
    ASSERT_EQ(twice.text, once.text);
    ASSERT_TRUE(twice.counts.empty());
  }
}

TEST(Redact, LinesAreRedactedAsInTheWholeText) {
  // Every rule but the private keys matches within a line, so a text gives
  // what its lines give one by one, counts included.
  const std::vector<std::string> fragments = {
      "\n",
      "\n",
      " ",
      "curl",
      " -u bob:",
      "pw12345",
      "--token ",
      "password",
      "=",
      ": ",
      "https://",
      "alice:",
      "s3cret",
      "@host",
      "Cookie: ",
      "a=1; b=2",
      "[REDACTED:jwt]",
      "[REDACTED:",
      "]",
      "docker",
      "login",
      " -p ",
      "TOTP secret: ",
      "JBSWY3DPEHPK3PXP",
      "JBSW Y3DP EHPK 3PXP",
      "API_KEY",
      "ghp_" + run(kAlnum, 36),
      "\"",
      "'",
      "mysql -phunter2",
  };
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
  std::uniform_int_distribution<int> length(1, 24);
  for (int i = 0; i < 2000; ++i) {
    std::string input;
    for (int n = length(random); n > 0; --n) input += fragments[pick(random)];
    std::string by_lines;
    Counts counts;
    for (std::size_t start = 0; start < input.size();) {
      const std::size_t newline = input.find('\n', start);
      const std::size_t end = newline == std::string::npos ? input.size() : newline + 1;
      Redacted line = redact(input.substr(start, end - start));
      by_lines += line.text;
      for (const auto& [rule, n] : line.counts) counts[rule] += n;
      start = end;
    }
    Redacted whole = redact(input);
    ASSERT_TRUE(brumlet_core::redact::by_lines(input, {})) << "input: " << input;
    ASSERT_EQ(whole.text, by_lines) << "input: " << input;
    ASSERT_EQ(whole.counts, counts) << "input: " << input;
  }
}

TEST(Redact, SaysWhenItTakesATextLineByLine) {
  const std::string block = "-----BEGIN RSA PRIVATE KEY-----\nMIIE\n-----END RSA PRIVATE KEY-----";
  EXPECT_FALSE(by_lines("x\n" + block + "\n", {})) << "a private key spans lines";
  EXPECT_FALSE(by_lines("plain", compiled({"a\\nb"}))) << "a user's pattern may span lines";
}

TEST(Redact, SaysWhichTextsAMarkerCanMake) {
  // A marker starts with "[" and ends with "]": text that overlaps one
  // holds either, or lies inside it.
  const std::pair<const char*, bool> cases[] = {
      {"linking", true},   {"error", true},       {"redacted", false},   {"[", false},
      {"x]", false},       {"d:github-t", false}, {"github-token", false}, {"cli-secret", false},
      {"okie", false},     {"custom", false},     {"jwt", false},        {"r", false},
      {"private key", true},
  };
  for (const auto& [needle, never] : cases) EXPECT_EQ(never_in_marker(needle), never) << needle;
}

TEST(Redact, LongTextsAreRedactedThroughout) {
  // Several hundred KiB: secrets all along, and a private key across the
  // first 64 KiB.
  const std::vector<std::string> secret_lines = {
      "export GITHUB_TOKEN=ghp_" + run(kAlnum, 36) + "\n",
      "curl -u deploy:pw12345 https://x\n",
      "--password hunter22\n",
      "Cookie: a=1; b=2\n",
  };
  const std::string filler =
      "[ 42%] Building CXX object core/CMakeFiles/brumlet_core.dir/x.cpp.o\n";
  const std::string key = "-----BEGIN PRIVATE KEY-----\nMIIE\nABCD\n-----END PRIVATE KEY-----\n";
  std::string text;
  std::string expected;
  Counts counts{{"private-key", 1}};
  bool key_placed = false;
  for (int i = 0; i < 6000; ++i) {
    if (!key_placed && text.size() + 200 >= 64 * 1024) {
      // Padded so that the key's first line holds byte 64 Ki.
      const std::string pad(64 * 1024 - 10 - text.size() - 1, '=');
      text += pad + "\n" + key;
      expected += pad + "\n[REDACTED:private-key]\n";
      key_placed = true;
    }
    text += filler;
    expected += filler;
    if (i % 97 == 0) {
      Redacted line = redact(secret_lines[i % secret_lines.size()]);
      text += secret_lines[i % secret_lines.size()];
      expected += line.text;
      for (const auto& [rule, n] : line.counts) counts[rule] += n;
    }
  }
  ASSERT_GT(text.size(), 4u * 64 * 1024);
  Redacted r = redact(text);
  EXPECT_EQ(r.text, expected);
  EXPECT_EQ(r.counts, counts);
}

TEST(Custom, PatternsRunFirstAndSkipMarkersAndEmptyMatches) {
  auto patterns = compiled({"internal-[0-9]+", R"(\[REDACTED:[a-z-]+\])", "x*"});
  Redacted r = redact_with("id internal-42 then [REDACTED:jwt] and xx", patterns);
  // "x*" matches empty everywhere: only the real run of x is replaced.
  EXPECT_EQ(r.text, "id [REDACTED:custom] then [REDACTED:jwt] and [REDACTED:custom]");
  EXPECT_EQ(r.counts, (Counts{{"custom", 2}}));

  // A custom marker is not taken for a secret by the built-in rules after it.
  Redacted assign = redact_with("password=internal-7", compiled({"internal-[0-9]"}));
  EXPECT_EQ(assign.text, "password=[REDACTED:custom]");
  EXPECT_EQ(assign.counts, (Counts{{"custom", 1}}));

  Redacted empty_only = redact_with("abc", compiled({"(?i)", "q?"}));
  EXPECT_EQ(empty_only.text, "abc");
  EXPECT_TRUE(empty_only.counts.empty());
}

TEST(Custom, WhiteSpaceIsUnicodeAndBoundariesAreAscii) {
  // \s takes no-break and em spaces and vertical tab; [^\S\n] all blanks but
  // the line break; (?-u:\b) is the ASCII word boundary.
  auto patterns = compiled({R"(a\sb)", R"(c[^\S\n]+d)", R"((?-u:\b)tok(?-u:\b))", R"(e\Sf)"});
  Redacted r = redact_with("a\u00a0b a\vb c\u2003 d c\nd tok mytok e\u00a0f e-f", patterns);
  EXPECT_EQ(r.text,
            "[REDACTED:custom] [REDACTED:custom] [REDACTED:custom] c\nd [REDACTED:custom] mytok "
            "e\u00a0f [REDACTED:custom]");
}

// The user's \w, \d and \b take every script's letters and digits, inside
// classes too, so no part of a non-ASCII secret stays readable.
TEST(Custom, WordDigitAndBoundaryAreUnicode) {
  struct Case {
    const char* pattern;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {R"(token-\w+)", "token-h\u00e9llo123 end", "[REDACTED:custom] end"},
      {R"(token-\w+)", "token-\u043f\u0430\u0440\u043e\u043b\u044c.", "[REDACTED:custom]."},
      {R"(id\d+)", "id\u0663\u0664\u0665 id\uff17 id-", "[REDACTED:custom] [REDACTED:custom] id-"},
      {R"(k=[\w.]+)", "k=gr\u00fc\u00dfe.x y", "[REDACTED:custom] y"},
      {R"(n\D+)", "n\u00e9\u00e8 n\u0663", "[REDACTED:custom]\u0663"},
      {R"(a\Wb)", "a\u00e9b a\u3000b", "a\u00e9b [REDACTED:custom]"},
      {R"(\bkey\b)", "cl\u00e9key key key\u00e9 \u00e9key (key)",
       "cl\u00e9key [REDACTED:custom] key\u00e9 \u00e9key ([REDACTED:custom])"},
      {"\\b\u043f\u0430\u0440\u043e\u043b\u044c\\b", "\u043c\u043e\u0439\u043f\u0430\u0440\u043e\u043b\u044c \u043f\u0430\u0440\u043e\u043b\u044c",
       "\u043c\u043e\u0439\u043f\u0430\u0440\u043e\u043b\u044c [REDACTED:custom]"},
      {R"(\Bkey)", "\u00e9key key", "\u00e9[REDACTED:custom] key"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(redact_with(c.text, compiled({c.pattern})).text, c.expected) << c.pattern << " on " << c.text;
  }
}

// Many refused candidates before the real one: every one is still judged.
TEST(Custom, BoundariesHoldOverALongText) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "\u00e9x";
  Redacted r = redact_with(text + " x", compiled({R"(\bx\b)"}));
  EXPECT_EQ(r.text, text + " [REDACTED:custom]");
}

TEST(CompileCustom, WarnsWithThePatternsPositionAndReason) {
  struct WarnCase {
    std::vector<std::string> patterns;
    std::size_t compiled;
    std::vector<std::string> warnings;
  };
  const std::vector<WarnCase> cases = {
      {{"", "  ", "("},
       0,
       {"redact pattern #1 is empty", "redact pattern #2 is empty",
        "redact pattern #3 is not a valid regex (missing ): ()"}},
      {{"ok", "\t\u3000", "[a", "fine", R"(\q)"},
       2,
       {"redact pattern #2 is empty", "redact pattern #3 is not a valid regex (missing ]: [a)",
        R"(redact pattern #5 is not a valid regex (invalid escape sequence: \q))"}},
      // The reason quotes the pattern as written, not as handed to RE2.
      {{R"(x[\s)"}, 0, {R"(redact pattern #1 is not a valid regex (missing ]: [\s))"}},
      {{R"(\pL{300})", R"((?:\w+\s+){4})"},
       1,
       {"redact pattern #1 is not a valid regex (too big once compiled)"}},
      {{"(?=x)"}, 0, {"redact pattern #1 is not a valid regex (invalid perl operator: (?=)"}},
      {{R"(\w+()"}, 0, {R"(redact pattern #1 is not a valid regex (missing ): \w+())"}},
      {{R"(\bk()"}, 0, {R"(redact pattern #1 is not a valid regex (missing ): \bk())"}},
  };
  for (const WarnCase& c : cases) {
    SCOPED_TRACE(c.patterns.front());
    Compiled out = compile_custom(c.patterns);
    EXPECT_EQ(out.patterns.size(), c.compiled);
    EXPECT_EQ(out.warnings, c.warnings);
  }
}

TEST(CustomPatterns, AreSetOnceForTheProcess) {
  EXPECT_TRUE(custom_patterns().empty());
  const std::vector<std::string> first = {"alpha-[0-9]+", "("};
  EXPECT_EQ(set_custom_patterns(first),
            std::vector<std::string>{"redact pattern #2 is not a valid regex (missing ): ()"});
  ASSERT_EQ(custom_patterns().size(), 1u);

  const std::vector<std::string> second = {"", "beta"};
  EXPECT_EQ(set_custom_patterns(second), std::vector<std::string>{"redact pattern #1 is empty"});
  Redacted r = redact_with("alpha-1 beta", custom_patterns());
  EXPECT_EQ(r.text, "[REDACTED:custom] beta");
}

TEST(PrefilterForm, LoosensCountsAndNegatedSpaceClassesOnly) {
  struct Row {
    std::string_view pattern, loose;
  };
  const Row rows[] = {
      {"x{36}", "x{4,}"},
      {"x{4}y{3}(?: x{2}){3,15}", "x{4}y{3}(?: x{2}){3,}"},
      {"x{2,}y{0,4}z{1,2}?w{5,}", "x{2,}y*z{1,}?w{4,}"},
      {R"([^\t-\r\x{85}\p{Z}:/@]{12,})", "[^\\t-\\r :/@]{4,}"},
      // A positive class keeps every member: dropping one would narrow it.
      {R"([\t-\r\x{85}\p{Z}]+)", R"([\t-\r\x{85}\p{Z}]+)"},
      // Braces that are no repetition, escapes and class members stay.
      {R"(a\{3}[{2}]\x{7B}{ \p{Lu}{9}\Q{9}\E)", R"(a\{3}[{2}]\x{7B}{ \p{Lu}{4,}\Q{9}\E)"},
      {"[]{4}][^]x]{5}", "[]{4}][^]x]{4,}"},
      {"[[:alpha:]{]{40}", "[[:alpha:]{]{4,}"},
  };
  for (const Row& r : rows) EXPECT_EQ(rules::prefilter_form(r.pattern), r.loose) << r.pattern;
}

// A text of one piece is asked of the rules' literals, a longer one of the
// prefilter of every rule: both find the same secrets.
TEST(Redact, OnePieceAndLongTextsFindTheSameSecrets) {
  const std::string secrets =
      "export GITHUB_TOKEN=ghp_" + run(kAlnum, 36) + "\ncurl -u bob:pw1234 https://x\nAuthorization: Bearer " +
      run(kAlnum, 20) + "\nAKIA" + run("ABCDEFGHIJKLMNOP234567", 16) + " sk_live_" + run(kAlnum, 16) + " SK" +
      run(kHex, 32) + "\n-----BEGIN RSA PRIVATE KEY-----\nMIIE\n-----END RSA PRIVATE KEY-----\n";
  std::string filler;
  while (filler.size() < (80 << 10)) filler += "compiling src/main.c test passed done\n";
  const Redacted one_piece = redact_with(secrets, {});
  const Redacted long_text = redact_with(filler + secrets, {});
  EXPECT_EQ(long_text.text, filler + one_piece.text);
  EXPECT_EQ(long_text.counts, one_piece.counts);
  EXPECT_GE(one_piece.counts.size(), 6u) << one_piece.text;
}

// The gates of a short text against the prefilter of a long one, on
// secrets and near misses glued at random: folded letters, boundaries next
// to non-ASCII ones, grouped keys and their near shapes.
TEST(Redact, OnePieceAndLongTextsAgreeOnShuffledFragments) {
  const std::vector<std::string> fragments = {
      "ghp_" + run(kAlnum, 36), "AKIA" + run("ABCDEFGHIJKLMNOP234567", 16), "sk_test_" + run(kAlnum, 16),
      "SK" + run(kHex, 32), "xoxb-" + run(kAlnum, 12), "https://", "bob:", "@", "hunter2", "x",
      "password", "pa\u017F\u017Fword", "\u017Fecret", "\u212Aey", "to\u212Aen", "TOKEN", "api_", "KEY",
      "passed", "pass", "_", "-", "--", ".", "=", ": ", ":", " ", "\u00a0", "\u2003", "\n", "'", "\"",
      "otp", "TOTP", "2fa", "seed", "secret", "JBSW", "Y3DP", "jbsw", "y3dp", "ABCD EFGH", "2345 ",
      "Authorization", "bearer ", "Cookie", "set-cookie", "a=1; b=2", "curl", "-u ", "-b ", "mysql -p",
      "docker login", "gh secret set", "aws configure set", "openssl", "redis-cli -a ", "otpauth://totp/",
      "?secret=", "eyJ" + run(kAlnum, 8) + ".eyJ" + run(kAlnum, 8) + "." + run(kAlnum, 8),
      "-----BEGIN RSA PRIVATE KEY-----", "-----END RSA PRIVATE KEY-----", "\u00e9", "e\u0301",
  };
  std::string filler;
  while (filler.size() < (70 << 10)) filler += "compiling src/main.c test passed done\n";
  std::mt19937 random(69);
  std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
  std::uniform_int_distribution<int> length(1, 16);
  int redacted = 0;
  for (int i = 0; i < 600; ++i) {
    std::string input;
    for (int n = length(random); n > 0; --n) input += fragments[pick(random)];
    const Redacted one_piece = redact(input);
    const Redacted long_text = redact(filler + input);
    ASSERT_EQ(long_text.text, filler + one_piece.text) << "input: " << input;
    ASSERT_EQ(long_text.counts, one_piece.counts) << "input: " << input;
    redacted += !one_piece.counts.empty();
  }
  EXPECT_GT(redacted, 200);
}

// Only what every match must hold: a literal under "?", "*" or a zero count,
// or in one branch only, is no gate; a case-insensitive one is folded, and a
// `\b` next to a word character is kept with the literal it touches.
TEST(Gates, NameOnlyWhatEveryMatchHolds) {
  struct Row {
    std::string_view pattern, gate;
  };
  const Row rows[] = {
      {R"(\bglpat-[A-Za-z0-9_-]{20,})", R"(\bglpat-)"},
      {R"(\b(?:gh[pousr]_[A-Z]{36,}|github_pat_[A-Z_]{22,}))", R"((\bgh & _) | \bgithub_pat_)"},
      {R"(\b[rsp]k_(?:live|test)_[A-Z]{16,})", "k_ & (live | test) & _"},
      {R"(\bya29\.[A-Z]{30,})", R"(\bya29.)"},
      {"(?s)-----BEGIN [A-Z]*KEY-----.*?", "-----BEGIN  & KEY-----"},
      {"(?:^|[/])(?:curl|docker\\s+login)\\b", R"(curl\b | (docker & login\b))"},
      {"abc?d", "ab & d"},
      {"ab{2}c", "ab & c"},
      {"ab+\\b", "ab"},
      {"x(?:ab)*yz", "x & yz"},
      {"(?P<n>abc)+\\b", R"(abc\b)"},
      {"ab|c*", ""},
      {"(?i)aBc", "i:abc"},
      {"a(?i:bc)", "a & i:bc"},
      {"(?-i:abc)", "abc"},
      {"\\b-x\\b", R"(-x\b)"},
      {"\\b(?:ab|[0-9]+|cd)x", "x"},
      {"\\b(?:ab|cd[0-9])x", R"((\bab | \bcd) & x)"},
      {"\\b(?:ab|cd)\\b", R"(\bab\b | \bcd\b)"},
      {"\u00e9t\u00e9", "\u00e9t\u00e9"},
      {"(?i)\u00e9t\u00e9x", "i:t & i:x"},
      {"(?i:ab)cd(?i)ef", "i:ab & cd & i:ef"},
      {"a[\u2717\u2718]b\u2717+", "a & b\u2717"},
      {"[abc]+\\x{41}", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(rules::required(r.pattern).describe(), r.gate) << r.pattern;
}

// Every byte value, inside the part folded eight bytes at a time and in the
// rest: only "A" and "a" make the folded literal, only "A" the exact one,
// and a word character next to one with a boundary spoils it.
TEST(Gates, LiteralTableFoldsOnlyAsciiCapitalsAndKeepsBoundaries) {
  const rules::LiteralTable table({{"abc", true, false, false}, {"Abc", false, false, false},
                                   {"abc", true, true, true}});
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    for (const std::string& text : {"0123456" + byte + "bC  0123456789", "0" + byte + "BC"}) {
      const std::vector<char> found = table.find(text);
      EXPECT_EQ(found[0] != 0, b == 'a' || b == 'A') << b;
      EXPECT_EQ(found[1] != 0, b == 'A' && text[text.find(byte) + 2] == 'c') << b;
      EXPECT_FALSE(found[2]) << b;  // a digit stands before it
    }
  }
  EXPECT_TRUE(table.find("x-ABC.")[2]);
  EXPECT_FALSE(table.find("x-ABC_")[2]);
}

// The build translates the rules and reads their gates once, into constant
// tables: those must be exactly what the patterns give when read now, with
// every byte of the patterns and the literals kept through the C++ text.
TEST(Gates, TheBuildsTablesAreWhatThePatternsGive) {
  const rules::Builtins& made = rules::kBuiltins;
  ASSERT_EQ(made.passes.size(), 5 + rules::kTokens.size() + 7);
  EXPECT_EQ(made.passes.front().pattern, rules::to_re2(rules::kPrivateKey.pattern));
  for (std::size_t i = 0; i < rules::kTokens.size(); ++i) {
    EXPECT_EQ(made.passes[5 + i].pattern, rules::to_re2(rules::kTokens[i].pattern));
    EXPECT_EQ(made.passes[5 + i].rule, rules::kTokens[i].rule);
  }
  EXPECT_EQ(made.passes.back().pattern, rules::to_re2(rules::kAssignment.pattern));
  ASSERT_EQ(made.args.size(), rules::kArgs.size());
  for (std::size_t i = 0; i < rules::kArgs.size(); ++i) {
    EXPECT_EQ(made.args[i].flag, rules::to_re2(rules::flag_pattern(rules::kArgs[i].flag)));
  }

  std::vector<std::string> patterns;
  for (const rules::BuiltinPass& p : made.passes) patterns.emplace_back(p.pattern);
  const rules::GateTable built(made.gates), now(patterns);
  EXPECT_EQ(built.source("t"), now.source("t"));
  for (std::string_view text : {"password=x Authorization: Bearer abc", "ghp_ sk- \u212Aey", "nothing at all"}) {
    const std::vector<char> found = built.find(text);
    EXPECT_EQ(found, now.find(text)) << text;
    for (std::size_t i = 0; i < built.size(); ++i) EXPECT_EQ(built.holds(i, found), now.holds(i, found)) << i;
  }
}

// The scan's filters (pairs of bytes, hashed triples read with the case bit
// set, one search per byte for literals of one byte) may only pass over
// where no literal stands: on random literals and texts it finds what
// trying every literal at every byte finds, at the ends of the text too.
TEST(Gates, LiteralTableFindsWhatATrialAtEveryByteFinds) {
  const std::vector<std::string> bytes = {"a", "A", "k", "K", "s", "_", " ", "-", "@", "`", "\n", "*", "1",
                                          "\xc3", "\xa9", "\u212A"};
  std::mt19937 random(2024);
  const auto piece = [&](std::size_t n, bool lower) {
    std::string out;
    while (out.size() < n) {
      const std::string& b = bytes[random() % (bytes.size() - 1)];  // no U+212A inside a literal
      out += lower && b.size() == 1 && std::isupper(static_cast<unsigned char>(b[0]))
                 ? std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(b[0]))))
                 : b;
    }
    return out.substr(0, n);
  };
  const auto is_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (int round = 0; round < 300; ++round) {
    std::vector<rules::Literal> literals;
    for (int n = 1 + static_cast<int>(random() % 6); n > 0; --n) {
      const bool folded = random() % 2;
      literals.push_back({piece(1 + random() % 4, folded), folded, random() % 3 == 0, random() % 3 == 0});
    }
    const rules::LiteralTable table(literals);
    for (int t = 0; t < 20; ++t) {
      std::string text;
      for (int n = static_cast<int>(random() % 24); n > 0; --n) text += bytes[random() % bytes.size()];
      const bool loose = text.find("\u212A") != std::string::npos;
      std::vector<char> expected(literals.size(), 0);
      for (std::size_t id = 0; id < literals.size(); ++id) {
        const rules::Literal& l = literals[id];
        expected[id] = loose && l.folded && l.text.find_first_of("ks") != std::string::npos;
        for (std::size_t at = 0; at + l.text.size() <= text.size() && !expected[id]; ++at) {
          bool same = true;
          for (std::size_t k = 0; k < l.text.size() && same; ++k) {
            const char c = text[at + k];
            same = (l.folded ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c) == l.text[k] &&
                   (!l.folded || static_cast<unsigned char>(c) < 0x80 || c == l.text[k]);
          }
          const std::size_t end = at + l.text.size();
          same = same && !(l.word_before && at > 0 && is_word(text[at - 1])) &&
                 !(l.word_after && end < text.size() && is_word(text[end]));
          expected[id] = same;
        }
      }
      ASSERT_EQ(table.find(text), expected) << "text: " << text;
    }
  }
}

// The gates fold case themselves, so they must know every character that
// RE2 takes for an ASCII letter under (?i).
TEST(Gates, OnlyTwoNonAsciiLettersFoldToAsciiOnes) {
  const RE2 letter("(?i)[a-z]");
  std::vector<char32_t> folded;
  for (char32_t c = 0x80; c < 0x110000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    if (RE2::FullMatch(encode_utf8(c), letter)) folded.push_back(c);
  }
  EXPECT_EQ(folded, (std::vector<char32_t>{0x17F, 0x212A}));
}

// The gate read as it is defined: each literal tried at every position.
bool gate_holds(const rules::Requirement& r, std::string_view text) {
  const auto is_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  const auto found = [&](int i) {
    const rules::Literal& l = r.literals[static_cast<std::size_t>(i)];
    for (std::size_t at = 0; at < text.size(); ++at) {
      std::size_t p = at;
      bool ok = true, first_ascii = true, last_ascii = true;
      for (std::size_t k = 0; k < l.text.size() && ok; ++k) {
        const char c = l.text[k];
        const bool ascii = p < text.size() &&
                           (text[p] == c || (l.folded && std::tolower(static_cast<unsigned char>(text[p])) == c));
        std::size_t width = ascii ? 1 : 0;
        if (!ascii && l.folded && c == 'k' && text.substr(p).starts_with("\u212A")) width = 3;
        if (!ascii && l.folded && c == 's' && text.substr(p).starts_with("\u017F")) width = 2;
        ok = width > 0;
        if (k == 0) first_ascii = ascii;
        last_ascii = ascii;
        p += width;
      }
      if (!ok) continue;
      if (l.word_before && first_ascii && at > 0 && is_word(text[at - 1])) continue;
      if (l.word_after && last_ascii && p < text.size() && is_word(text[p])) continue;
      return true;
    }
    return false;
  };
  return r.gate.holds(found);
}

// The prefilter may say "may match" too often, never too rarely: wherever a
// built-in rule matches, its looser form does too, also around non-ASCII
// white space and the letters that fold to ASCII ones.
TEST(PrefilterForm, MatchesWhereverTheRuleMatches) {
  std::vector<std::string> patterns;
  for (const rules::Single& s : {rules::kPrivateKey, rules::kUrlPassword, rules::kOtpauthUri, rules::kOtpLabelled,
                                 rules::kOtpGrouped, rules::kUrlToken, rules::kAuthorization, rules::kBearer,
                                 rules::kCookieHeader, rules::kAssignment}) {
    patterns.push_back(rules::to_re2(s.pattern));
  }
  for (const rules::Token& t : rules::kTokens) patterns.push_back(rules::to_re2(t.pattern));
  for (const rules::Arg& a : rules::kArgs) {
    patterns.push_back(rules::to_re2(rules::program_pattern(a.program)));
    patterns.push_back(rules::to_re2(rules::flag_pattern(a.flag)));
  }
  patterns.push_back(rules::to_re2(rules::cli_flag_pattern()));

  const std::string nbsp = "\u00A0", nel = "\u0085", em = "\u2003";
  const std::vector<std::string> texts = {
      "-----BEGIN RSA PRIVATE KEY-----\nMIIE\n-----END RSA PRIVATE KEY-----",
      "https://bob:hunter2@example.com/x",
      "git clone https://" + run(kAlnum, 20) + "@github.com/a/b",
      "otpauth://totp/Acme:bob?secret=JBSWY3DPEHPK3PXP&issuer=Acme",
      "TOTP secret: JBSW Y3DP EHPK 3PXP",
      "otp" + nbsp + "key = jbswy3dpehpk3pxp",
      "JBSW Y3DP EHPK 3PXP ABCD",
      "ghp_" + run(kAlnum, 36) + " github_pat_" + run(kAlnum, 30),
      "glpat-" + run(kAlnum, 20) + " xoxb-" + run(kAlnum, 12) + " AKIA" + run("ABCDEFGHIJKLMNOP234567", 16),
      "AIza" + run(kAlnum, 35) + " sk_live_" + run(kAlnum, 16) + " hf_" + run(kAlnum, 30),
      "npm_" + run(kAlnum, 36) + " sk-" + run(kAlnum, 20) + " eyJ" + run(kAlnum, 8) + ".eyJ" + run(kAlnum, 8) + "." +
          run(kAlnum, 8),
      "https://hooks.slack.com/services/" + run(kAlnum, 24) + " pypi-AgEIcHlwaS5vcmc" + run(kAlnum, 30),
      "dop_v1_" + run(kHex, 64) + " SG." + run(kAlnum, 22) + "." + run(kAlnum, 43) + " SK" + run(kHex, 32),
      "shpat_" + run(kHex, 32) + " whsec_" + run(kAlnum, 24) + " re_" + run(kAlnum, 8) + "_" + run(kAlnum, 20),
      "sbp_" + run(kHex, 40) + " gsk_" + run(kAlnum, 40) + " xai-" + run(kAlnum, 40) + " ya29." + run(kAlnum, 30),
      "AGE-SECRET-KEY-1" + run("QPZRY9X8GF2TVDW0S3JN54KHCE6MUA7L", 58),
      "Authorization: Bearer " + run(kAlnum, 20) + "\nCookie: a=b; c=d\nSet-Cookie: x=y",
      "curl -u bob:pw1234 -b 'a=1' https://x" + em + "mysql -pS3cret" + nel + "sshpass -p pw ssh h",
      "docker" + nbsp + "login --password pw\nredis-cli -a pw\nopenssl enc -pass:pw\n",
      "aws configure set aws_secret_access_key abc\ngh secret set X --body v\n",
      "tool --api-key=abc --db-password " + nbsp + "x\nAPI_KEY=abc123 client_secret: \"q\"",
      "\u017Fecret=\u212Aey1 pa\u017F\u017Fword=x " + nbsp + "token:" + em + "v",
      "x" + nbsp + run(kAlnum, 40) + nel + run(kHex, 70) + em + "secret" + nbsp + "=" + nbsp + "v",
  };
  RE2::Options options;
  options.set_log_errors(false);
  for (const std::string& p : patterns) {
    const RE2 exact(p, options), loose(rules::prefilter_form(p), options);
    ASSERT_TRUE(exact.ok()) << p;
    ASSERT_TRUE(loose.ok()) << rules::prefilter_form(p) << ": " << loose.error();
    EXPECT_LE(loose.ProgramSize(), exact.ProgramSize()) << p;
    int matched = 0;
    for (const std::string& text : texts) {
      if (!RE2::PartialMatch(text, exact)) continue;
      ++matched;
      EXPECT_TRUE(RE2::PartialMatch(text, loose)) << p << "\n  on: " << text;
      const rules::Requirement need = rules::required(p);
      EXPECT_TRUE(gate_holds(need, text)) << p << "\n  gate: " << need.describe() << "\n  on: " << text;
    }
    EXPECT_GT(matched, 0) << "no text reaches " << p;
  }
}

}  // namespace
}  // namespace brumlet_core::redact
