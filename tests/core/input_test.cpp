// The interactive answers read from the program's own standard input: lines
// however the writes split them, the unterminated rest at the end, and a
// stop signal that ends a wait on an input that stays open and silent.
#include "core/input.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "core/interrupt.h"

namespace {

// Standard input on a pipe whose writing end the test holds, for the
// lifetime of the object.
class piped_stdin {
 public:
  piped_stdin() {
    int p[2];
    if (pipe(p) != 0) throw std::runtime_error("pipe");
    saved_ = dup(STDIN_FILENO);
    dup2(p[0], STDIN_FILENO);
    close(p[0]);
    writer_ = p[1];
  }
  ~piped_stdin() {
    close_writer();
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }
  void write_text(const std::string& s) {
    ASSERT_EQ(write(writer_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  void close_writer() {
    if (writer_ >= 0) close(writer_);
    writer_ = -1;
  }

 private:
  int saved_ = -1;
  int writer_ = -1;
};

// One test: the end of standard input, once reached, stays reached.
TEST(Input, AnswersFromTheProgramsOwnStandardInput) {
  piped_stdin in;
  in.write_text("1\n  a \n\nla");
  EXPECT_EQ(input::read_line(), std::optional<std::string>("1"));
  EXPECT_EQ(input::read_line(), std::optional<std::string>("  a "));
  EXPECT_EQ(input::read_line(), std::optional<std::string>(""));
  EXPECT_FALSE(input::ended());

  // "la" waits for the rest of its line; a stop signal that comes meanwhile
  // ends the wait soon
  interrupt::install_handlers();
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(getpid(), SIGTERM);
  });
  const auto start = std::chrono::steady_clock::now();
  try {
    input::read_line();
    ADD_FAILURE() << "the wait went on after the stop signal";
  } catch (const interrupt::Interrupted& e) {
    EXPECT_EQ(e.signal, SIGTERM);
  }
  stopper.join();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
  interrupt::clear();

  in.write_text("st\nend");
  EXPECT_EQ(input::read_line(), std::optional<std::string>("last"));
  in.close_writer();
  EXPECT_EQ(input::read_line(), std::optional<std::string>("end"));
  EXPECT_EQ(input::read_line(), std::nullopt);
  EXPECT_TRUE(input::ended());
  EXPECT_EQ(input::read_line(), std::nullopt);
}

}  // namespace
