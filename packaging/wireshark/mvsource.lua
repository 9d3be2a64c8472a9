-- Wireshark dissector for the traces of mvsource (mvsource --trace FILE).
--
-- A trace holds four interfaces, each with a link type of its own:
--   USER0 "radio"         the serial bytes of each read (from the radio) and write (to it)
--   USER1 "zantor",
--         "email-zantor"  server records: one byte 0 (a packet as it went over the wire) or
--                         1 (the bytes of one read from the socket), then the bytes
--   USER2 "event-log"     one line of the gateway's event log
-- Packets written by the gateway carry the outbound direction flag, packets read by it the
-- inbound one.
--
-- Install: copy this file into Wireshark's personal plugin folder (Help > About > Folders),
-- or run tshark -X lua_script:mvsource.lua -r trace.pcapng

local bit = bit32 or bit

local STX, ETX, SOH = "\2", "\3", "\1"
local FRAME_END, FRAME_ESCAPE = 0xC0, 0xDB
local ESCAPED_END, ESCAPED_ESCAPE = 0xDC, 0xDD
local CRC_INIT, CRC_POLY = 0x1D0F, 0x1021
local INBOUND, OUTBOUND = 1, 2

local f_direction = Field.new("frame.packet_flags_direction")

local function direction()
    local info = f_direction()
    return info and info.value or 0
end

----------------------------------------------------------------------------------------------
-- The radio line

local radio = Proto("mvradio", "mvsource radio line")
radio.prefs.version2 = Pref.bool("Version-2 protocol", true,
    "Commands end with a two-digit packet id before ETX")

local rf = {
    frame = ProtoField.string("mvradio.frame", "Frame"),
    kind = ProtoField.string("mvradio.kind", "Kind"),
    fleet = ProtoField.string("mvradio.fleet", "Fleet"),
    unit = ProtoField.string("mvradio.unit", "Unit"),
    sentence_tag = ProtoField.string("mvradio.tag", "Sentence tag"),
    sentence = ProtoField.string("mvradio.sentence", "Position sentence"),
    status = ProtoField.string("mvradio.status", "Status number"),
    text = ProtoField.string("mvradio.text", "Text"),
    settings_type = ProtoField.string("mvradio.settings_type", "Settings type"),
    data = ProtoField.string("mvradio.data", "Data"),
    mode = ProtoField.string("mvradio.p25.mode", "Mode"),
    call_type = ProtoField.string("mvradio.p25.call_type", "Call type"),
    talk_group = ProtoField.string("mvradio.p25.talk_group", "Talk group"),
    emergency = ProtoField.string("mvradio.p25.emergency", "Emergency"),
    secure = ProtoField.string("mvradio.p25.secure", "Secure"),
    nac = ProtoField.string("mvradio.p25.nac", "NAC"),
    code = ProtoField.string("mvradio.code", "Command code"),
    packet_id = ProtoField.string("mvradio.packet_id", "Packet id"),
    response = ProtoField.string("mvradio.response", "Response"),
    noise = ProtoField.bytes("mvradio.noise", "Bytes outside any frame"),
}
radio.fields = rf

local RESPONSES = {
    ["0"] = "ACK", ["1"] = "NAK", ["2"] = "Busy", ["3"] = "Bad Command",
    ["4"] = "Command Cancelled", ["5"] = "Receiver Stunned",
}

local LOCATION_TAGS = { "$PKLDS", "$PKLID", "$PKNDS", "$PKNID", "$PP25" }

-- The system's single-byte text as UTF-8 for display (Latin-1: the bytes above 127 map to
-- the code points of the same number).
local function readable(text)
    return (text:gsub("[\128-\255]", function(c)
        local b = c:byte()
        return string.char(0xC0 + math.floor(b / 64), 0x80 + b % 64)
    end))
end

-- Adds `field` with the characters a..b of the frame text (1-based), when there are any.
local function adder(tree, tvb, start, text)
    return function(field, a, b)
        b = math.min(b or #text, #text)
        if a > b then
            return nil
        end
        return tree:add(field, tvb(start + a - 1, b - a + 1), readable(text:sub(a, b)))
    end
end

local function csv_fields(text)
    local fields = {}
    for field in (text .. ","):gmatch("([^,]*),") do
        fields[#fields + 1] = field:match("^%s*(.-)%s*$")
    end
    return fields
end

local function is_number(text)
    return text:match("^%s*[+-]?%d*%.?%d*%s*$") ~= nil and text:match("%d") ~= nil
end

local function position_sentence(text)
    local at = text:find("$GPRMC", 1, true) or text:find("$GPGGA", 1, true)
    if not at then
        return nil
    end
    local sentence = text:sub(at)
    local cr = sentence:find("\r", 1, true)
    return at, cr and sentence:sub(1, cr - 1) or sentence
end

local function location(add, tree, text)
    for _, tag in ipairs(LOCATION_TAGS) do
        local p = text:find(tag, 1, true)
        if p then
            add(rf.sentence_tag, p, p + #tag - 1)
            local fleet, unit = "", ""
            if tag == "$PKLDS" or tag == "$PKNDS" then
                local fields = csv_fields(text:sub(p))
                if tag == "$PKLDS" then
                    fleet, unit = fields[13] or "", fields[14] or ""
                    if #fleet ~= 3 or not is_number(fleet) then
                        fleet, unit = fields[14] or "", fields[15] or ""
                    end
                else
                    unit = fields[13] or ""
                end
            elseif tag == "$PKLID" then
                fleet, unit = text:sub(p + 10, p + 12), text:sub(p + 14, p + 17)
            elseif tag == "$PKNID" then
                unit = text:sub(p + 10, p + 15)
            else
                unit = "P" .. (text:sub(p + 6):match("^[^,]*"))
            end
            if fleet ~= "" then
                tree:add(rf.fleet, fleet)
            end
            tree:add(rf.unit, unit)
            local at, sentence = position_sentence(text)
            if at then
                add(rf.sentence, at, at + #sentence - 1)
            end
            return "Location " .. tag .. " (" .. (fleet ~= "" and fleet .. "," or "") .. unit .. ")"
        end
    end
    return "Location without an id"
end

-- A frame the radio sent; returns the summary for the Info column.
local function radio_report(add, tree, text)
    local first, second = text:sub(1, 1), text:sub(2, 2)
    if first == "$" then
        tree:add(rf.kind, "Location")
        return location(add, tree, text)
    elseif first == "E" then
        tree:add(rf.kind, "Status")
        add(rf.fleet, 2, 4); add(rf.unit, 5, 8); add(rf.status, 9, 10)
        return "Status " .. text:sub(9, 10) .. " (" .. text:sub(2, 4) .. "," .. text:sub(5, 8) .. ")"
    elseif first == "R" then
        tree:add(rf.kind, "Settings")
        add(rf.settings_type, 1, 2); add(rf.fleet, 3, 5); add(rf.unit, 6, 9); add(rf.data, 10)
        return "Settings (" .. text:sub(3, 5) .. "," .. text:sub(6, 9) .. ")"
    elseif first == "F" or first == "G" then
        local kind = first == "F" and "Short message" or "Long message"
        tree:add(rf.kind, kind)
        add(rf.fleet, 2, 4); add(rf.unit, 5, 8); add(rf.text, 9)
        return kind .. " (" .. text:sub(2, 4) .. "," .. text:sub(5, 8) .. ")"
    elseif first == "g" and second == "E" then
        tree:add(rf.kind, "Status")
        add(rf.unit, 3, 8); add(rf.status, 15, 17)
        return "Status " .. text:sub(15, 17) .. " (" .. text:sub(3, 8) .. ")"
    elseif first == "g" and (second == "F" or second == "G") then
        local kind = second == "F" and "Short message" or "Long message"
        tree:add(rf.kind, kind)
        add(rf.unit, 3, 8); add(rf.text, 15)
        return kind .. " (" .. text:sub(3, 8) .. ")"
    elseif first == "g" and second == "R" then
        tree:add(rf.kind, "Settings")
        add(rf.settings_type, 2, 3); add(rf.unit, 4, 9); add(rf.data, 10)
        return "Settings (" .. text:sub(4, 9) .. ")"
    elseif first == "f" and second == "H" and #text >= 20 then
        tree:add(rf.kind, "P25 status")
        tree:add(rf.unit, "P" .. text:sub(10, 15))
        add(rf.mode, 3, 3); add(rf.call_type, 4, 5); add(rf.talk_group, 6, 9)
        add(rf.emergency, 16, 16); add(rf.secure, 17, 17); add(rf.nac, 18, 20)
        return "P25 status (P" .. text:sub(10, 15) .. ")"
    elseif first:match("%d") then
        tree:add(rf.kind, "Response")
        local name = RESPONSES[first] or ("Response=" .. text)
        add(rf.response, 1, 1):append_text(" (" .. name .. ")")
        if #text >= 5 then
            add(rf.packet_id, #text - 3, #text - 2)
            return name .. " (packet id " .. text:sub(#text - 3, #text - 2) .. ")"
        end
        return name
    end
    tree:add(rf.kind, "Other")
    return "Radio - " .. text
end

-- The command codes a server's commands carry: the code, and where fleet and unit stand in
-- the frame text (without STX).
local COMMANDS = {
    { codes = { gF = true, gG = true, gU = true }, width = 2, unit = { 3, 8 } },
    { codes = { gR = true, ["g<"] = true }, width = 2, unit = { 4, 9 } },
    { codes = { F = true, G = true, U = true }, width = 1, fleet = { 2, 4 }, unit = { 5, 8 } },
    { codes = { R = true, ["<"] = true }, width = 1, fleet = { 3, 5 }, unit = { 6, 9 } },
}

-- A command for the radio; `with_id` when the gateway put the packet id in front of ETX.
local function radio_command(add, tree, text, with_id)
    tree:add(rf.kind, "Command")
    local body_end = #text
    local id = nil
    if with_id and #text >= 2 and text:sub(-2):match("^%d%d$") then
        id = text:sub(-2)
        add(rf.packet_id, #text - 1, #text)
        body_end = #text - 2
    end
    for _, row in ipairs(COMMANDS) do
        local code = text:sub(1, row.width)
        if row.codes[code] then
            add(rf.code, 1, row.width)
            local who = text:sub(row.unit[1], math.min(row.unit[2], body_end))
            if row.fleet then
                add(rf.fleet, row.fleet[1], math.min(row.fleet[2], body_end))
                who = text:sub(row.fleet[1], row.fleet[2]) .. "," .. who
            end
            add(rf.unit, row.unit[1], math.min(row.unit[2], body_end))
            add(rf.text, row.unit[2] + 1, body_end)
            return "Command " .. code .. " (" .. who .. ")" .. (id and (" id " .. id) or "")
        end
    end
    add(rf.code, 1, 1)
    return "Command " .. text:sub(1, 1) .. (id and (" id " .. id) or "")
end

-- Decodes the frame text of `tvb` from `start` (after STX) for `length` bytes.
local function radio_frame(tvb, start, length, tree, outbound, with_id)
    local text = tvb:raw(start, length)
    local sub = tree:add(radio, tvb(start - 1, length + 2), "Radio frame")
    sub:add(rf.frame, tvb(start, length), readable(text))
    local add = adder(sub, tvb, start, text)
    local summary
    if outbound then
        summary = radio_command(add, sub, text, with_id)
    else
        summary = radio_report(add, sub, text)
    end
    sub:append_text(": " .. summary)
    return summary
end

-- Frames split over reads: the unfinished end of each direction's last read, kept on the
-- first pass and looked up by packet number afterwards.
local carry, carried = {}, {}
function radio.init()
    carry, carried = {}, {}
end

function radio.dissector(tvb, pinfo, tree)
    pinfo.cols.protocol = "mvradio"
    local dir = direction()
    if not pinfo.visited then
        carried[pinfo.number] = carry[dir] or ""
    end
    local prefix = carried[pinfo.number] or ""
    local bytes = prefix .. tvb:raw()
    local data = tvb
    if #prefix > 0 then
        data = ByteArray.new(bytes, true):tvb("Frame across reads")
    end
    local root = tree:add(radio, tvb(), "mvsource radio line, " ..
        (dir == OUTBOUND and "to the radio" or "from the radio"))
    local summaries = {}
    local i, open, last_end = 1, nil, 0
    while i <= #bytes do
        local c = bytes:sub(i, i)
        if c == STX then
            open = i
        elseif c == ETX and open then
            summaries[#summaries + 1] = radio_frame(data, open, i - open - 1, root,
                dir == OUTBOUND, radio.prefs.version2)
            open, last_end = nil, i
        end
        i = i + 1
    end
    local rest = open and bytes:sub(open) or ""
    if not pinfo.visited then
        carry[dir] = rest
    end
    if not open and last_end < #bytes then
        local noise = bytes:sub(last_end + 1)
        if not noise:find(STX, 1, true) then
            root:add(rf.noise, data(last_end, #bytes - last_end))
        end
    end
    if open then
        root:append_text(" (a frame goes on in the next read)")
    end
    local info = table.concat(summaries, "; ")
    pinfo.cols.info = (dir == OUTBOUND and "To radio: " or "From radio: ") ..
        (info ~= "" and info or "part of a frame")
end

----------------------------------------------------------------------------------------------
-- The server links

local zantor = Proto("mvzantor", "mvsource Zantor server link")

local zf = {
    record = ProtoField.uint8("mvzantor.record", "Record", base.DEC,
        { [0] = "Packet", [1] = "Raw read" }),
    raw = ProtoField.bytes("mvzantor.raw", "Bytes read"),
    payload = ProtoField.bytes("mvzantor.payload", "Payload"),
    crc = ProtoField.uint16("mvzantor.crc", "CRC", base.HEX),
    crc_status = ProtoField.string("mvzantor.crc_status", "CRC status"),
    kind = ProtoField.string("mvzantor.kind", "Kind"),
    version = ProtoField.string("mvzantor.login.version", "Version"),
    password = ProtoField.string("mvzantor.login.password", "Password"),
    reply = ProtoField.string("mvzantor.reply", "Log-in reply"),
    keepalive = ProtoField.string("mvzantor.keepalive", "Keep-alive"),
    fleet = ProtoField.string("mvzantor.msg.fleet", "Fleet"),
    unit = ProtoField.string("mvzantor.msg.unit", "Unit"),
    type = ProtoField.string("mvzantor.msg.type", "Type"),
    data = ProtoField.string("mvzantor.msg.data", "Data"),
    sequence = ProtoField.string("mvzantor.cmd.sequence", "Header number"),
    ack_number = ProtoField.string("mvzantor.cmd.ack_number", "Acknowledgement number"),
}
zantor.fields = zf

local e_bad_crc = ProtoExpert.new("mvzantor.bad_crc", "CRC check failed",
    expert.group.CHECKSUM, expert.severity.ERROR)
zantor.experts = { e_bad_crc }

local LOGIN_REPLIES = { OK = true, UPDATE = true, INACTIVE = true, CNTD = true, BADPASS = true }

local function crc_of(bytes)
    local crc = CRC_INIT
    for i = 1, #bytes do
        crc = bit.bxor(crc, bit.lshift(bytes:byte(i), 8))
        for _ = 1, 8 do
            if bit.band(crc, 0x8000) ~= 0 then
                crc = bit.band(bit.bxor(bit.lshift(crc, 1), CRC_POLY), 0xFFFF)
            else
                crc = bit.band(bit.lshift(crc, 1), 0xFFFF)
            end
        end
    end
    return crc
end

-- The bytes between a frame's delimiters, unescaped.
local function unescape(wire)
    local out, escaped = {}, false
    for i = 1, #wire do
        local b = wire:byte(i)
        if b == FRAME_ESCAPE then
            escaped = true
        else
            if escaped then
                if b == ESCAPED_END then
                    b = FRAME_END
                elseif b == ESCAPED_ESCAPE then
                    b = FRAME_ESCAPE
                end
                escaped = false
            end
            out[#out + 1] = string.char(b)
        end
    end
    return table.concat(out)
end

local function source_message(ptvb, tree, payload)
    tree:add(zf.kind, "Source message")
    local text = payload:sub(7)
    local fields, at = {}, 7
    for _ = 1, 3 do
        local comma = payload:find(",", at, true)
        if not comma then
            break
        end
        fields[#fields + 1] = { at, comma - 1 }
        at = comma + 1
    end
    fields[#fields + 1] = { at, #payload }
    local names = { zf.fleet, zf.unit, zf.type, zf.data }
    for n, span in ipairs(fields) do
        local a, b = span[1], span[2]
        if b >= a then
            tree:add(names[n], ptvb(a - 1, b - a + 1), readable(payload:sub(a, b)))
        else
            tree:add(names[n], "")
        end
    end
    return "Source message " .. readable(text)
end

-- A command for the radio with its optional header SOH number "," ack number ",".
local function radio_command_packet(ptvb, tree, payload, with_id)
    tree:add(zf.kind, "Radio command")
    local at = 1
    if payload:sub(1, 1) == SOH then
        local first = payload:find(",", 2, true)
        if first then
            tree:add(zf.sequence, ptvb(1, first - 2), payload:sub(2, first - 1))
            at = first + 1
            local second = payload:find(",", at, true)
            if second then
                tree:add(zf.ack_number, ptvb(at - 1, second - at), payload:sub(at, second - 1))
                at = second + 1
            end
        end
    end
    local stx = payload:find(STX, at, true)
    local etx = stx and payload:find(ETX, stx + 1, true)
    if not (stx and etx) then
        return "Radio command (no STX/ETX frame)"
    end
    return radio_frame(ptvb, stx, etx - stx - 1, tree, true, false)
end

local function packet(tvb, pinfo, tree, outbound)
    local wire = tvb:raw(1)
    local first = wire:find(string.char(FRAME_END), 1, true)
    local last = first and #wire - (wire:reverse():find(string.char(FRAME_END), 1, true)) + 1
    if not first or last <= first then
        tree:add(zf.kind, "Not a frame")
        return "not a frame"
    end
    local unescaped = unescape(wire:sub(first + 1, last - 1))
    if #unescaped < 3 then
        tree:add(zf.kind, "Empty frame")
        return "empty frame"
    end
    local payload = unescaped:sub(1, -3)
    local crc = unescaped:byte(-2) * 256 + unescaped:byte(-1)
    local good = crc_of(payload) == crc
    local ptvb = ByteArray.new(payload, true):tvb("Payload")
    tree:add(zf.payload, ptvb())
    local crc_item = tree:add(zf.crc, crc)
    tree:add(zf.crc_status, good and "Good" or "Bad")
    if not good then
        crc_item:add_proto_expert_info(e_bad_crc)
        return "Bad CRC"
    end
    if outbound then
        if payload:sub(1, 1) == "K" and payload:find(":", 1, true) then
            local colon = payload:find(":", 1, true)
            tree:add(zf.kind, "Log-in")
            tree:add(zf.version, ptvb(1, colon - 2), payload:sub(2, colon - 1))
            -- The password is never shown, whatever the trace holds.
            tree:add(zf.password, "(password hidden)")
            return "Log-in " .. payload:sub(1, colon) .. "(password hidden)"
        elseif payload == "A" or payload == "B" then
            tree:add(zf.kind, "Keep-alive")
            tree:add(zf.keepalive, ptvb(), payload .. (payload == "A" and " (COM port up)" or
                " (COM port down)"))
            return "Keep-alive " .. payload
        elseif payload:sub(1, 6) == string.rep("\0", 6) then
            return source_message(ptvb, tree, payload)
        end
    else
        if LOGIN_REPLIES[payload] then
            tree:add(zf.kind, "Log-in reply")
            tree:add(zf.reply, ptvb(), payload)
            return "Log-in reply " .. payload
        elseif payload == "A" then
            tree:add(zf.kind, "Keep-alive")
            tree:add(zf.keepalive, ptvb(), payload)
            return "Keep-alive A"
        elseif payload:sub(1, 1) == SOH or payload:sub(1, 1) == STX then
            return radio_command_packet(ptvb, tree, payload)
        elseif #payload > 0 then
            tree:add(zf.kind, "Log-in reply")
            tree:add(zf.reply, ptvb(), payload)
            return "Log-in reply " .. payload
        end
    end
    tree:add(zf.kind, "Other")
    return "Other payload"
end

function zantor.dissector(tvb, pinfo, tree)
    if tvb:len() < 1 then
        return
    end
    pinfo.cols.protocol = "mvzantor"
    local outbound = direction() == OUTBOUND
    local root = tree:add(zantor, tvb(), "mvsource Zantor link, " ..
        (outbound and "to the server" or "from the server"))
    root:add(zf.record, tvb(0, 1))
    local arrow = outbound and "To server: " or "From server: "
    if tvb(0, 1):uint() == 1 then
        root:add(zf.raw, tvb(1))
        pinfo.cols.info = arrow .. "read of " .. (tvb:len() - 1) .. " bytes"
        return
    end
    pinfo.cols.info = arrow .. packet(tvb, pinfo, root, outbound)
end

----------------------------------------------------------------------------------------------
-- The event log

local eventlog = Proto("mvlog", "mvsource event log")
local lf = { line = ProtoField.string("mvlog.line", "Line") }
eventlog.fields = lf

function eventlog.dissector(tvb, pinfo, tree)
    pinfo.cols.protocol = "mvlog"
    local line = readable(tvb:raw())
    tree:add(eventlog, tvb(), "mvsource event log"):add(lf.line, tvb(), line)
    pinfo.cols.info = line
end

local encaps = wtap_encaps or wtap
local wtap_table = DissectorTable.get("wtap_encap")
wtap_table:add(encaps.USER0, radio)
wtap_table:add(encaps.USER1, zantor)
wtap_table:add(encaps.USER2, eventlog)
