// The terminal line editor: raw mode only while a line is read, redrawn in place relative to
// where the line starts (so it works after any prompt text).
#include "line_editor.h"

#ifdef _WIN32

bool lineEditorUsable() { return false; }
EditResult editLine(std::string &line) {
    line.clear();
    return EditResult::End;
}
void setPrompt(const std::string &) {}
void notePrinted(const char *, std::size_t) {}

#else

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "char_width.h"
#include "interrupt.h"

namespace {

std::vector<std::string> g_history;
std::string g_prompt;  // the screen line's text before the cursor

// The terminal's settings outside and inside raw mode, for the signal handlers.
termios g_saved, g_raw;
volatile std::sig_atomic_t g_resumed = 0;  // the program was stopped and continued

const int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_oldActions[std::size(kEndingSignals)];
struct sigaction g_oldStop, g_oldCont;

// The signal is blocked while its own handler runs, so the raised one takes effect on return, with
// the default action and the terminal already restored.
extern "C" void restoreAndEnd(int sig) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    signal(sig, SIG_DFL);
    raise(sig);
}

// Ctrl-Z (or another SIGTSTP): the terminal as it was while stopped, raw again after.
extern "C" void stopAndResume(int) {
    const int saved = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    struct sigaction dfl = {}, mine;
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &mine);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);  // stops here until continued
    sigprocmask(SIG_BLOCK, &tstp, nullptr);
    sigaction(SIGTSTP, &mine, nullptr);
    tcsetattr(STDIN_FILENO, TCSANOW, &g_raw);
    g_resumed = 1;
    errno = saved;
}

// Continued after a stop the editor did not see coming (SIGSTOP): raw mode again.
extern "C" void resumed(int) {
    const int saved = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &g_raw);
    g_resumed = 1;
    errno = saved;
}

class RawMode {
public:
    RawMode() { enter(); }
    ~RawMode() { leave(); }
    void enter() {
        if (tcgetattr(STDIN_FILENO, &g_saved) != 0) return;
        g_raw = g_saved;
        g_raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | BRKINT | ISTRIP);
        g_raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        g_raw.c_cc[VMIN] = 1;
        g_raw.c_cc[VTIME] = 0;
        struct sigaction sa = {};
        sa.sa_handler = restoreAndEnd;
        sigemptyset(&sa.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            sigaction(kEndingSignals[i], nullptr, &g_oldActions[i]);
            if (g_oldActions[i].sa_handler == SIG_DFL) sigaction(kEndingSignals[i], &sa, nullptr);
        }
        sigaction(SIGTSTP, nullptr, &g_oldStop);
        if (g_oldStop.sa_handler == SIG_DFL) {
            sa.sa_handler = stopAndResume;
            sigaction(SIGTSTP, &sa, nullptr);
        }
        sa.sa_handler = resumed;
        sigaction(SIGCONT, &sa, &g_oldCont);
        on_ = tcsetattr(STDIN_FILENO, TCSADRAIN, &g_raw) == 0;
    }
    void leave() {
        if (!on_) return;
        tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            if (g_oldActions[i].sa_handler == SIG_DFL) sigaction(kEndingSignals[i], &g_oldActions[i], nullptr);
        }
        if (g_oldStop.sa_handler == SIG_DFL) sigaction(SIGTSTP, &g_oldStop, nullptr);
        sigaction(SIGCONT, &g_oldCont, nullptr);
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

constexpr int kEnd = -1, kNothing = -2, kInterrupt = -3, kResumed = -4;

// Waits for input with SIGINT let through only while waiting, so that a Ctrl-C signalled
// just before the wait is not missed. waitMs < 0: no time limit.
int waitForInput(int waitMs) {
    sigset_t block, orig;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGCONT);
    sigaddset(&block, SIGTSTP);
    sigprocmask(SIG_BLOCK, &block, &orig);
    int r = 0;
    if (interruptPending()) {
        r = kInterrupt;
    } else if (g_resumed) {
        r = kResumed;
    } else {
        pollfd p = {STDIN_FILENO, POLLIN, 0};
        timespec limit = {waitMs / 1000, (waitMs % 1000) * 1000000L};
        const int n = ppoll(&p, 1, waitMs < 0 ? nullptr : &limit, &orig);
        if (n == 0) r = kNothing;
        else if (n < 0 && errno == EINTR) r = interruptPending() ? kInterrupt : g_resumed ? kResumed : kNothing;
    }
    sigprocmask(SIG_SETMASK, &orig, nullptr);
    return r;
}

// One byte; kEnd at the end of input, kInterrupt after a Ctrl-C signalled meanwhile, kResumed
// after a stop; waitMs >= 0: kNothing when nothing came in that time.
int readByte(int waitMs = -1) {
    for (;;) {
        const int w = waitForInput(waitMs);
        if (w == kInterrupt || w == kResumed || (w == kNothing && waitMs >= 0)) return w;
        if (w == kNothing) continue;
        unsigned char c;
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) continue;
        return kEnd;
    }
}

std::size_t terminalColumns() {
    winsize ws;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 80;
}

std::string csi(std::size_t n, char f) {
    std::string s;
    if (n) {
        s = "\33[";
        s += std::to_string(n);
        s += f;
    }
    return s;
}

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

// Where each character of a line stands on the screen. Offsets count columns from the start
// of the screen row the prompt ends on, so that row r, column c is offset r * width + c.
// A wide character that does not fit at a row's end moves to the next row (a space fills
// its old place), a Tab reaches the next multiple of eight columns.
struct Glyph {
    std::size_t byte, len, off, width;
};

struct Layout {
    std::size_t width = 80;
    std::vector<Glyph> glyphs;
    std::size_t end = 0;

    void build(const std::string &s, std::size_t start, std::size_t columns) {
        width = columns;
        glyphs.clear();
        std::size_t off = start;
        for (std::size_t i = 0; i < s.size();) {
            char32_t c;
            const std::size_t n = decodeUtf8(s, i, c);
            const std::size_t col = off % width;
            std::size_t w = c == '\t' ? 8 - col % 8 : static_cast<std::size_t>(charWidth(c));
            if (c == '\t' && col + w > width) w = width - col;
            if (w == 2 && col + 2 > width) off += width - col;
            glyphs.push_back({i, n, off, w});
            off += w;
            i += n;
        }
        end = off;
    }
    // The glyph starting at byte b (glyphs.size() for the end).
    std::size_t index(std::size_t b) const {
        std::size_t lo = 0, hi = glyphs.size();
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (glyphs[mid].byte < b) lo = mid + 1;
            else hi = mid;
        }
        return lo;
    }
    std::size_t offset(std::size_t b) const {
        const std::size_t k = index(b);
        return k < glyphs.size() ? glyphs[k].off : end;
    }
    // Where the glyph before glyph k ends (start: where the line starts).
    std::size_t lead(std::size_t k, std::size_t start) const {
        return k == 0 ? start : glyphs[k - 1].off + glyphs[k - 1].width;
    }
    // The line ends exactly at a row's end, where a terminal holds the cursor on the last column.
    bool endsRow(std::size_t start) const { return end > start && end % width == 0; }
};

// Columns the prompt's text takes on its last screen row: escape sequences take none.
std::size_t promptColumns(const std::string &p, std::size_t width) {
    std::string shown;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '\33') {
            if (i + 1 < p.size() && p[i + 1] == '[') {
                i += 2;
                while (i < p.size() && !(p[i] >= 0x40 && p[i] <= 0x7E)) ++i;
            } else {
                ++i;
            }
            continue;
        }
        if (static_cast<unsigned char>(p[i]) >= 0x20 || p[i] == '\t') shown += p[i];
    }
    Layout l;
    l.build(shown, 0, width);
    return l.end % width;
}

// Bytes 0xC0..0xF7 start a character of 2, 3 or 4 bytes.
std::size_t utf8Length(unsigned char b) {
    return (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
}

class Editor {
public:
    explicit Editor(std::string &line) : buf_(line) {
        buf_.clear();
        start_ = promptColumns(g_prompt, terminalColumns());
        cursor_ = start_;
        layout_.build(buf_, start_, terminalColumns());
    }

    EditResult run() {
        for (;;) {
            const int c = readByte();
            if (c == kInterrupt) {  // SIGINT: the terminal showed its ^C, if it was the terminal's
                toEnd("");
                return EditResult::Interrupt;
            }
            if (c == kResumed) {
                g_resumed = 0;
                redrawAll();
                continue;
            }
            if (c < 0) return EditResult::End;
            if (!partial_.empty() || c >= 0x80) {
                typeByte(static_cast<char>(c));
                continue;
            }
            switch (c) {
            case '\r':
            case '\n':
                toEnd(layout_.endsRow(start_) ? "" : "\n");
                if (!buf_.empty() && (g_history.empty() || g_history.back() != buf_)) g_history.push_back(buf_);
                return EditResult::Line;
            case 3:  // Ctrl-C
                toEnd("^C");
                buf_.clear();
                return EditResult::Interrupt;
            case 0: break;  // Ctrl-Space
            case 4:  // Ctrl-D
                if (buf_.empty()) return EditResult::End;
                erase(pos_, next(pos_));
                break;
            case 127:
            case 8: erase(prev(pos_), pos_); break;
            case 1: moveTo(0); break;             // Ctrl-A
            case 5: moveTo(buf_.size()); break;   // Ctrl-E
            case 2: moveTo(prev(pos_)); break;    // Ctrl-B
            case 6: moveTo(next(pos_)); break;    // Ctrl-F
            case 11: erase(pos_, buf_.size()); break;  // Ctrl-K
            case 21: erase(0, pos_); break;            // Ctrl-U
            case 16: recall(-1); break;                // Ctrl-P
            case 14: recall(+1); break;                // Ctrl-N
            case 26:  // Ctrl-Z: stops the program (its handler restores the terminal meanwhile)
                if (g_oldStop.sa_handler == SIG_DFL) {
                    toEnd("^Z\n");
                    std::raise(SIGTSTP);
                }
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
                if (c >= 0x20 || c == '\t') insert(std::string(1, static_cast<char>(c)));
                break;
            }
        }
    }

private:
    // A byte of a UTF-8 character: the character goes in once it is whole.
    void typeByte(char c) {
        const bool cont = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (!partial_.empty() && !cont) {
            insert(partial_);  // cut short: its bytes go in as they are
            partial_.clear();
            if (static_cast<unsigned char>(c) < 0x80) {
                if (c >= 0x20 || c == '\t') insert(std::string(1, c));
                return;
            }
        }
        partial_ += c;
        if (partial_.size() >= utf8Length(static_cast<unsigned char>(partial_[0]))) {
            insert(partial_);
            partial_.clear();
        }
    }

    // Cursor moves and deletions take a character together with the marks that combine with it.
    std::size_t prev(std::size_t p) const {
        std::size_t k = layout_.index(p);
        while (k > 0) {
            --k;
            if (layout_.glyphs[k].width != 0 || k == 0) break;
        }
        return k < layout_.glyphs.size() ? layout_.glyphs[k].byte : buf_.size();
    }
    std::size_t next(std::size_t p) const {
        std::size_t k = layout_.index(p);
        if (k < layout_.glyphs.size()) ++k;
        while (k < layout_.glyphs.size() && layout_.glyphs[k].width == 0) ++k;
        return k < layout_.glyphs.size() ? layout_.glyphs[k].byte : buf_.size();
    }

    // The bytes that show glyphs k onward, the cursor standing where glyph k - 1 ends.
    std::string render(std::size_t k) const {
        std::string out;
        std::size_t at = layout_.lead(k, start_);
        for (; k < layout_.glyphs.size(); ++k) {
            const Glyph &g = layout_.glyphs[k];
            out.append(g.off - at, ' ');
            if (buf_[g.byte] == '\t') out.append(g.width, ' ');
            else out.append(buf_, g.byte, g.len);
            at = g.off + g.width;
        }
        return out;
    }

    // Moves the cursor from where it is to offset off (both on the line's rows).
    std::string travel(std::size_t off) {
        std::string out;
        const std::size_t w = layout_.width, r1 = cursor_ / w, r2 = off / w, c1 = cursor_ % w, c2 = off % w;
        if (r1 > r2) out += csi(r1 - r2, 'A');
        if (r2 > r1) out += csi(r2 - r1, 'B');
        if (r1 == r2 && c2 < c1) out += csi(c1 - c2, 'D');
        else if (r1 == r2) out += csi(c2 - c1, 'C');
        else {
            out += '\r';
            out += csi(c2, 'C');
        }
        cursor_ = off;
        return out;
    }

    // The glyphs from byte `from` on, written over what the screen shows of the line before
    // the change (the glyphs before `from` have not moved); then the cursor at pos_.
    void redrawFrom(std::size_t from, std::string out = std::string()) {
        layout_.build(buf_, start_, terminalColumns());
        const std::size_t k = layout_.index(from);
        out += travel(layout_.lead(k, start_));
        out += render(k);
        cursor_ = layout_.end;
        if (layout_.endsRow(start_)) out += "\r\n";
        out += "\33[J";
        out += travel(layout_.offset(pos_));
        put(out);
    }

    // After a stop: the prompt and the line again, from where the cursor now is.
    void redrawAll() {
        start_ = promptColumns(g_prompt, terminalColumns());
        cursor_ = start_;
        std::string out = "\r\33[K";
        out += g_prompt;
        redrawFrom(0, out);
    }

    void toEnd(const char *then) { put(travel(layout_.end) + then); }

    void insert(const std::string &chars) {
        const std::size_t at = pos_;
        const bool atEnd = pos_ == buf_.size();
        buf_.insert(pos_, chars);
        pos_ += chars.size();
        if (!atEnd) {
            redrawFrom(at);
            return;
        }
        layout_.build(buf_, start_, terminalColumns());
        const std::size_t k = layout_.index(at);
        if (k >= layout_.glyphs.size() || layout_.glyphs[k].width == 0) {
            // a mark joins the character before it: that one is written again with it
            redrawFrom(prev(at));
            return;
        }
        // typed at the end: written as it is (with a space where a wide one does not fit)
        std::string out = render(k);
        cursor_ = layout_.end;
        if (layout_.endsRow(start_)) out += "\r\n";
        put(out);
    }
    void erase(std::size_t from, std::size_t to) {
        if (from >= to) return;
        buf_.erase(from, to - from);
        pos_ = from;
        redrawFrom(from);
    }
    void moveTo(std::size_t p) {
        pos_ = p;
        put(travel(layout_.offset(pos_)));
    }
    void recall(int step) {
        if (step < 0 && index_ == 0) return;
        if (step > 0 && index_ >= g_history.size()) return;
        if (index_ == g_history.size()) typed_ = buf_;
        index_ = step < 0 ? index_ - 1 : index_ + 1;
        buf_ = index_ == g_history.size() ? typed_ : g_history[index_];
        pos_ = buf_.size();
        redrawFrom(0);
    }

    std::string &buf_;
    std::size_t pos_ = 0;     // the cursor's byte in buf_
    std::size_t start_ = 0;   // the column the line starts in
    std::size_t cursor_ = 0;  // the cursor's offset on the screen
    Layout layout_;           // of buf_ as shown
    std::string partial_;     // the first bytes of a UTF-8 character being typed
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

namespace {

// A whole line, or the end of file (Ctrl-D), typed while a script ran, before the editor
// started: the terminal has shown it and gives it whole. False when none is waiting.
bool typedAhead(std::string &line, EditResult &result) {
    termios now;
    if (tcgetattr(STDIN_FILENO, &now) != 0 || !(now.c_lflag & ICANON)) return false;
    pollfd p = {STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) != 1 || !(p.revents & (POLLIN | POLLHUP))) return false;
    char buf[4096];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0) return false;
    line.assign(buf, static_cast<std::size_t>(n));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // bytes that reached the terminal while it was raw keep the CR of their ENTER
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (n > 0 && !line.empty() && (g_history.empty() || g_history.back() != line)) g_history.push_back(line);
    result = n == 0 ? EditResult::End : EditResult::Line;
    return true;
}

} // namespace

EditResult editLine(std::string &line) {
    line.clear();
    EditResult ahead;
    if (!interruptPending() && typedAhead(line, ahead)) return ahead;
    RawMode raw;
    g_resumed = 0;
    Editor editor(line);
    return editor.run();
}

void setPrompt(const std::string &text) { g_prompt = text; }

void notePrinted(const char *s, std::size_t n) {
    for (std::size_t i = n; i > 0; --i) {
        if (s[i - 1] == '\n' || s[i - 1] == '\r') {
            g_prompt.assign(s + i, n - i);
            return;
        }
    }
    g_prompt.append(s, n);
    if (g_prompt.size() > 4096) g_prompt.erase(0, g_prompt.size() - 4096);
}

#endif
