-- json: a small JSON parser (recursive descent: character scans, strings built around escapes,
--       integers from digits, objects as tables, arrays) over a generated document, then a walk
--       of the parsed values; the document is built by concatenation
local NREC = 2000   -- records in the document
local R = 15        -- parses of the document

local seed = 2024
function rnd()    -- Park-Miller minimal standard: the products stay below 2^46 (exact in doubles)
  seed = seed * 16807 % 2147483647
  return seed
end

local byte, sub, char = string.byte, string.sub, string.char
local letters = {}
for c = byte("a"), byte("z") do letters[#letters + 1] = char(c) end

function join(parts, sep)   -- pairwise, so that no string is copied more than log2(n) times
  if #parts == 0 then return "" end
  while #parts > 1 do
    local next, n = {}, #parts
    for i = 1, n, 2 do
      if i < n then next[#next + 1] = parts[i] .. sep .. parts[i + 1] else next[#next + 1] = parts[i] end
    end
    parts = next
  end
  return parts[1]
end

function word()
  local w, n = "", rnd() % 8 + 3
  for i = 1, n do
    local k = rnd() % 40
    if k < 26 then w = w .. letters[k + 1]
    elseif k == 26 then w = w .. "\\\""
    elseif k == 27 then w = w .. "\\n"
    elseif k == 28 then w = w .. "\\\\"
    else w = w .. letters[k % 26 + 1] end
  end
  return w
end

local recs = {}
for i = 0, NREC - 1 do
  local tags = {}
  for t = rnd() % 5, 1, -1 do tags[#tags + 1] = "\"" .. word() .. "\"" end
  local nums = {}
  for t = rnd() % 6, 1, -1 do nums[#nums + 1] = "" .. (rnd() % 100000) end
  recs[#recs + 1] = "{\"id\": " .. i .. ", \"name\": \"" .. word() .. "\", \"score\": " .. (rnd() % 2001 - 1000)
    .. ", \"ok\": " .. (rnd() % 2 == 0 and "true" or "false") .. ", \"tags\": [" .. join(tags, ", ")
    .. "], \"nested\": {\"a\": " .. (rnd() % 1000) .. ", \"b\": [" .. join(nums, ",") .. "]}}"
end
local doc = "[" .. join(recs, ",\n ") .. "]\n"

local SP, NL, TAB, CR = byte(" "), byte("\n"), byte("\t"), byte("\r")
local QUOTE, BSL, LBRACE, RBRACE = byte('"'), byte("\\"), byte("{"), byte("}")
local LBRACK, RBRACK, MINUS, ZERO, NINE = byte("["), byte("]"), byte("-"), byte("0"), byte("9")
local T, F, N_ = byte("t"), byte("f"), byte("n")

local src, pos = nil, 1

function skip()
  local c = byte(src, pos)
  while c == SP or c == NL or c == TAB or c == CR do pos = pos + 1; c = byte(src, pos) end
  return c
end

function parse_string()   -- pos at the opening quote
  pos = pos + 1
  local start, out = pos, nil
  while true do
    local c = byte(src, pos)
    if c == QUOTE then break end
    if c == BSL then
      local piece = sub(src, start, pos - 1)
      if out == nil then out = piece else out = out .. piece end
      local e = byte(src, pos + 1)
      if e == N_ then out = out .. "\n"
      elseif e == T then out = out .. "\t"
      else out = out .. char(e) end
      pos = pos + 2
      start = pos
    else pos = pos + 1 end
  end
  local last = sub(src, start, pos - 1)
  pos = pos + 1
  if out == nil then return last end
  return out .. last
end

function parse_value()
  local c = skip()
  if c == LBRACE then
    local obj = {}
    pos = pos + 1
    if skip() == RBRACE then pos = pos + 1; return obj end
    while true do
      skip()
      local key = parse_string()
      skip()
      pos = pos + 1   -- the colon
      obj[key] = parse_value()
      c = skip()
      pos = pos + 1
      if c == RBRACE then return obj end
    end
  end
  if c == LBRACK then
    local arr = {}
    pos = pos + 1
    if skip() == RBRACK then pos = pos + 1; return arr end
    while true do
      arr[#arr + 1] = parse_value()
      c = skip()
      pos = pos + 1
      if c == RBRACK then return arr end
    end
  end
  if c == QUOTE then return parse_string() end
  if c == T then pos = pos + 4; return true end
  if c == F then pos = pos + 5; return false end
  local neg, n = false, 0
  if c == MINUS then neg = true; pos = pos + 1; c = byte(src, pos) end
  while c >= ZERO and c <= NINE do n = n * 10 + c - ZERO; pos = pos + 1; c = byte(src, pos) end
  if neg then return -n end
  return n
end

-- arrays and objects are both tables here: array elements have integer keys 1..n
function walk(v)
  local t = type(v)
  if t == "number" then return v < 0 and -v or v end
  if t == "string" then return #v end
  if t == "boolean" then return v and 1 or 0 end
  local s = 0
  for k, x in pairs(v) do
    if type(k) == "number" then s = (s + walk(x) * ((k - 1) % 5 + 1)) % 1000003
    else s = (s + #k + walk(x)) % 1000003 end
  end
  return s
end

local acc = 0
for r = 1, R do
  src = doc; pos = 1
  local recs = parse_value()
  acc = (acc + walk(recs)) % 1000003
  for _, rec in ipairs(recs) do acc = (acc + rec.id + #rec.name + #rec.tags + rec.nested.a) % 1000003 end
end
print("json bytes=" .. #doc .. " acc=" .. acc)
