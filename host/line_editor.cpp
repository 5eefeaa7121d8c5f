// The terminal line editor: raw mode only while a line is read, redrawn in place relative to
// where the line starts (so it works after any prompt text).
#include "line_editor.h"

#ifdef _WIN32

// Reads one line at a terminal, with editing keys and a history kept in memory. On Windows editing
// is reported as unavailable. Elsewhere editLine holds the terminal in raw mode through a RawMode
// object while an Editor takes bytes from readByte, changes the caller's string and redraws it.
// The cursor is kept as a byte offset and turned into screen columns when the terminal's cursor
// has to move. The saved terminal settings and old signal actions are globals, because a signal
// handler needs them too.
bool lineEditorUsable() { return false; }
EditResult editLine(std::string &line) {
    line.clear();
    return EditResult::End;
}

#else

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "interrupt.h"

namespace {

// Lives as long as the process and is shared by successive editLine calls; it is never trimmed.
std::vector<std::string> g_history;

// The terminal's settings while in raw mode, for a signal that ends the program meanwhile.
termios g_saved;
const int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_oldActions[std::size(kEndingSignals)];

// The signal is blocked while its own handler runs, so the raised one takes effect on return, with
// the default action and the terminal already restored.
extern "C" void restoreAndEnd(int sig) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    signal(sig, SIG_DFL);
    raise(sig);
}

class RawMode {
public:
    RawMode() { enter(); }
    ~RawMode() { leave(); }
    // The handlers go in before the terminal changes, so a SIGTERM in between cannot leave it raw.
    // Output processing is left alone, so a plain newline still behaves as the user's settings
    // say.
    void enter() {
        if (tcgetattr(STDIN_FILENO, &g_saved) != 0) return;
        termios raw = g_saved;
        // Enter now arrives as 13 instead of 10, and bytes keep their top bit, which UTF-8 needs.
        raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | BRKINT | ISTRIP);
        // Without ISIG, Ctrl-C and Ctrl-Z come in as bytes 3 and 26 for Editor::run to handle, not
        // as signals.
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        struct sigaction sa = {};
        sa.sa_handler = restoreAndEnd;
        sigemptyset(&sa.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            sigaction(kEndingSignals[i], nullptr, &g_oldActions[i]);
            // Only default actions are replaced: a signal the program ignores or handles itself
            // stays that way, and leave() uses the same test to undo just these.
            if (g_oldActions[i].sa_handler == SIG_DFL) sigaction(kEndingSignals[i], &sa, nullptr);
        }
        // TCSADRAIN lets pending output finish and keeps keys typed ahead, which TCSAFLUSH would
        // discard.
        on_ = tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) == 0;
    }
    void leave() {
        // Makes a second call harmless, as when the destructor follows a leave() whose enter()
        // failed.
        if (!on_) return;
        tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            if (g_oldActions[i].sa_handler == SIG_DFL) sigaction(kEndingSignals[i], &g_oldActions[i], nullptr);
        }
        on_ = false;
    }

private:
    bool on_ = false;
};

// A write may take only part of the text, so it goes on from there; an error other than EINTR
// drops the rest silently.
void put(const std::string &s) {
    std::size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = write(STDOUT_FILENO, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Negative, so they cannot be mistaken for a byte, which is 0 to 255.
constexpr int kEnd = -1, kNothing = -2, kInterrupt = -3;

// Waits for input with SIGINT let through only while waiting, so that a Ctrl-C signalled
// just before the wait is not missed. waitMs < 0: no time limit.
int waitForInput(int waitMs) {
    sigset_t block, orig;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigprocmask(SIG_BLOCK, &block, &orig);
    int r = 0;
    if (interruptPending()) {
        r = kInterrupt;
    } else {
        pollfd p = {STDIN_FILENO, POLLIN, 0};
        timespec limit = {waitMs / 1000, (waitMs % 1000) * 1000000L};
        // ppoll swaps in the original mask and waits as one step, so a SIGINT held back since the
        // check above interrupts the wait. With waitMs 100 the limit is 0 s and 100000000 ns.
        // Errors other than EINTR return 0 and leave it to read() to report them.
        const int n = ppoll(&p, 1, waitMs < 0 ? nullptr : &limit, &orig);
        if (n == 0) r = kNothing;
        else if (n < 0 && errno == EINTR) r = interruptPending() ? kInterrupt : kNothing;
    }
    sigprocmask(SIG_SETMASK, &orig, nullptr);
    return r;
}

// One byte; kEnd at the end of input, kInterrupt after a Ctrl-C signalled meanwhile;
// waitMs >= 0: kNothing when nothing came in that time.
int readByte(int waitMs = -1) {
    for (;;) {
        const int w = waitForInput(waitMs);
        if (w == kInterrupt || (w == kNothing && waitMs >= 0)) return w;
        // Some other signal ended an unlimited wait; wait again.
        if (w == kNothing) continue;
        unsigned char c;
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) continue;
        return kEnd;
    }
}

// True for bytes of the form 10xxxxxx: in "é" (C3 A9), A9 masks to 80 and C3 to C0.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Screen columns of s: one per character (UTF-8 continuation bytes take none).
std::size_t columns(const std::string &s, std::size_t from, std::size_t to) {
    std::size_t n = 0;
    for (std::size_t i = from; i < to; ++i) n += continuation(s[i]) ? 0 : 1;
    return n;
}

// Zero must give no sequence at all, since terminals take a count of 0 as 1.
std::string left(std::size_t n) { return n ? "\33[" + std::to_string(n) + "D" : std::string(); }

enum Key { None, Left, Right, Up, Down, Home, End, Delete };

// The key an escape sequence stands for; unknown sequences are read whole and dropped.
Key escapeKey() {
    // A terminal sends the rest of a sequence at once, so 100 ms of silence means a lone ESC. An
    // interrupt seen here yields None, but it stays pending and the next readByte in run() reports
    // it.
    const int c = readByte(100);
    if (c == '[') {
        // Collects what precedes the final byte: ESC [ 3 ~ gives "3" and '~', so Delete; ESC [ 1 ;
        // 5 C gives "1;5" and 'C', so Right with the modifier ignored. A timeout is negative and
        // ends the loop too.
        std::string params;
        int f;
        while ((f = readByte(100)) >= 0x20 && f < 0x40) params += static_cast<char>(f);
        switch (f) {
        case 'A': return Up;
        case 'B': return Down;
        case 'C': return Right;
        case 'D': return Left;
        case 'H': return Home;
        case 'F': return End;
        case '~':
            if (params == "1" || params == "7") return Home;
            if (params == "4" || params == "8") return End;
            if (params == "3") return Delete;
            return None;
        default: return None;
        }
    }
    // The form cursor keys take in the terminal's application mode.
    if (c == 'O') {
        switch (readByte(100)) {
        case 'A': return Up;
        case 'B': return Down;
        case 'C': return Right;
        case 'D': return Left;
        case 'H': return Home;
        case 'F': return End;
        default: return None;
        }
    }
    return None;  // a lone ESC, or Alt with a key
}

class Editor {
public:
    explicit Editor(std::string &line) : buf_(line) { buf_.clear(); }

    EditResult run(RawMode &raw) {
        for (;;) {
            const int c = readByte();
            if (c == kInterrupt) return EditResult::Interrupt;
            if (c < 0) return EditResult::End;
            switch (c) {
            case '\r':
            case '\n':
                put("\n");
                // Empty lines and repeats of the newest entry are not stored.
                if (!buf_.empty() && (g_history.empty() || g_history.back() != buf_)) g_history.push_back(buf_);
                return EditResult::Line;
            case 3:  // Ctrl-C
                put("^C");
                buf_.clear();
                return EditResult::Interrupt;
            case 0:  // the terminal's own end of file, typed before raw mode was set
                if (buf_.empty()) return EditResult::End;
                break;
            case 4:  // Ctrl-D
                if (buf_.empty()) return EditResult::End;
                erase(pos_, next(pos_));
                break;
            case 127:
            case 8: backspace(); break;
            case 1: moveTo(0); break;             // Ctrl-A
            case 5: moveTo(buf_.size()); break;   // Ctrl-E
            case 2: moveTo(prev(pos_)); break;    // Ctrl-B
            case 6: moveTo(next(pos_)); break;    // Ctrl-F
            case 11: erase(pos_, buf_.size()); break;  // Ctrl-K
            case 21: erase(0, pos_); break;            // Ctrl-U
            case 16: recall(-1); break;                // Ctrl-P
            case 14: recall(+1); break;                // Ctrl-N
            case 26:  // Ctrl-Z: the terminal as it was while stopped
                // Raising SIGTSTP stops the process here until it is continued. enter() then reads
                // the settings afresh, and redraw(0) draws from wherever the cursor now stands.
                raw.leave();
                std::raise(SIGTSTP);
                raw.enter();
                redraw(0);
                break;
            case 27:
                switch (escapeKey()) {
                case Left: moveTo(prev(pos_)); break;
                case Right: moveTo(next(pos_)); break;
                case Home: moveTo(0); break;
                case End: moveTo(buf_.size()); break;
                case Delete: erase(pos_, next(pos_)); break;
                case Up: recall(-1); break;
                case Down: recall(+1); break;
                case None: break;
                }
                break;
            default:
                // Bytes of 0x80 and up pass too, so a UTF-8 character is inserted byte by byte;
                // control bytes not handled above are dropped.
                if (c >= 0x20) insert(static_cast<char>(c));
                break;
            }
        }
    }

private:
    // Steps over whole characters: in "aé" (61 C3 A9), prev(3) skips A9 and returns 1.
    std::size_t prev(std::size_t p) const {
        if (p == 0) return 0;
        do --p;
        while (p > 0 && continuation(buf_[p]));
        return p;
    }
    std::size_t next(std::size_t p) const {
        if (p >= buf_.size()) return buf_.size();
        do ++p;
        while (p < buf_.size() && continuation(buf_[p]));
        return p;
    }

    // Rewrites the line from its start; shown: the cursor's column before (from the start).
    void redraw(std::size_t shown) {
        // With "abd", the cursor before 'd' and shown 2: go left 2, write "abd", clear what is
        // left of the old text, go left 1.
        put(left(shown) + buf_ + "\33[K" + left(columns(buf_, pos_, buf_.size())));
    }
    std::size_t shown() const { return columns(buf_, 0, pos_); }

    void insert(char c) {
        const std::size_t before = shown();
        buf_.insert(pos_, 1, c);
        ++pos_;
        if (pos_ == buf_.size()) put(std::string(1, c));
        else redraw(before);
    }
    void backspace() {
        if (pos_ == 0) return;
        // A single-byte character at the end can be wiped without a redraw. The cast matters where
        // char is signed, as bytes from 0x80 up would be negative there.
        if (pos_ == buf_.size() && !continuation(buf_[pos_ - 1]) && static_cast<unsigned char>(buf_[pos_ - 1]) < 0x80) {
            buf_.pop_back();
            --pos_;
            put("\b \b");
            return;
        }
        erase(prev(pos_), pos_);
    }
    void erase(std::size_t from, std::size_t to) {
        if (from >= to) return;
        // Measured before the text changes, because the screen still shows the old cursor column.
        const std::size_t before = shown();
        buf_.erase(from, to - from);
        pos_ = from;
        redraw(before);
    }
    void moveTo(std::size_t p) {
        const std::size_t before = shown();
        pos_ = p;
        const std::size_t after = shown();
        if (after < before) put(left(before - after));
        else if (after > before) put("\33[" + std::to_string(after - before) + "C");
    }
    void recall(int step) {
        if (step < 0 && index_ == 0) return;
        if (step > 0 && index_ >= g_history.size()) return;
        // Leaving the unfinished line saves it, so stepping down past the newest entry brings it
        // back. With history a, b: Up shows b, Up shows a, Down twice returns the typed text.
        // Edits made to a recalled entry are not kept.
        if (index_ == g_history.size()) typed_ = buf_;
        index_ = step < 0 ? index_ - 1 : index_ + 1;
        const std::size_t before = shown();
        buf_ = index_ == g_history.size() ? typed_ : g_history[index_];
        pos_ = buf_.size();
        redraw(before);
    }

    std::string &buf_;
    std::size_t pos_ = 0;
    std::size_t index_ = g_history.size();  // the history line shown; size(): the line typed
    std::string typed_;
};

} // namespace

bool lineEditorUsable() {
    // Decided at the first call and kept for the rest of the process. An unset TERM counts as
    // usable.
    static const bool usable = [] {
        if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
        const char *term = std::getenv("TERM");
        return !(term && std::strcmp(term, "dumb") == 0);
    }();
    return usable;
}

EditResult editLine(std::string &line) {
    // Declared first so that it is destroyed last: the terminal is restored on each way out of
    // run().
    RawMode raw;
    Editor editor(line);
    return editor.run(raw);
}

#endif
