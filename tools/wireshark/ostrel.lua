-- SPDX-FileCopyrightText: 2026 Ostrel developers
-- SPDX-License-Identifier: GPL-3.0-or-later
--
-- Wireshark dissector for the records ostrel-tap, ostrel-node and
-- ostrel-avrbus write to pcapng files (link type USER0, 147). A record is one
-- byte of kind, then the bytes as they were on the line:
--   kind & 0x7f = 0  a telegram: 0x55, destination, source, command,
--                    four data bytes, checksum (right or wrong)
--   kind & 0x7f = 1  noise: bytes that framed into no telegram
--   kind & 0x80      a collision on the simulated line garbled these bytes
-- The packet flags give the direction: outbound is what the console sent.

-- Wireshark runs every copy it is given: the one the package put into its
-- plugin folder, one in a personal plugin folder, one named with
-- -X lua_script. The first registers the protocol and the others leave it
-- be; a second registration would fail the whole file.
for _, name in ipairs(Dissector.list()) do
    if name == "ostrel" then
        return
    end
end

-- The command codes and names of bus.h; the build writes them here.
local commands = {}

local KIND_TELEGRAM = 0
local KIND_NOISE = 1
local TELEGRAM_LENGTH = 9

local command_names = {}
for _, command in ipairs(commands) do
    for code = command.first, command.last do
        command_names[code] = command.name
    end
end

local ostrel = Proto("ostrel", "Ostrel bus")

local checksum_states = { [0] = "Bad", [1] = "Good", [2] = "Unverified", [3] = "Not present" }
local CHECKSUM_BAD = 0
local CHECKSUM_GOOD = 1

local fields = {
    kind = ProtoField.uint8("ostrel.kind", "Record", base.DEC, { [KIND_TELEGRAM] = "Telegram", [KIND_NOISE] = "Noise" }, 0x7f),
    collision = ProtoField.bool("ostrel.collision", "Garbled by a collision", 8, nil, 0x80),
    start = ProtoField.uint8("ostrel.start", "Start byte", base.HEX),
    dest = ProtoField.uint8("ostrel.dest", "Destination", base.DEC),
    src = ProtoField.uint8("ostrel.src", "Source", base.DEC),
    cmd = ProtoField.uint8("ostrel.cmd", "Command", base.DEC, command_names),
    data = ProtoField.bytes("ostrel.data", "Data", base.SPACE),
    checksum = ProtoField.uint8("ostrel.checksum", "Checksum", base.HEX),
    checksum_status = ProtoField.uint8("ostrel.checksum.status", "Checksum status", base.DEC, checksum_states),
    noise = ProtoField.bytes("ostrel.noise", "Noise", base.SPACE),
}
ostrel.fields = fields

local experts = {
    bad_checksum = ProtoExpert.new("ostrel.checksum.bad", "Wrong checksum", expert.group.CHECKSUM, expert.severity.WARN),
    noise = ProtoExpert.new("ostrel.noise.expert", "Bytes that frame into no telegram", expert.group.PROTOCOL,
        expert.severity.WARN),
    collision = ProtoExpert.new("ostrel.collision.expert", "Garbled by a collision on the line",
        expert.group.PROTOCOL, expert.severity.WARN),
    short = ProtoExpert.new("ostrel.short", "Shorter than a telegram", expert.group.MALFORMED, expert.severity.ERROR),
}
ostrel.experts = experts

local function checksum_of(bytes)
    local x = 0
    for i = 0, TELEGRAM_LENGTH - 2 do
        x = bit.bxor(x, bytes:get_index(i))
    end
    return x
end

local function command_text(code)
    local name = command_names[code]
    if name then
        return name .. " (" .. code .. ")"
    end
    return "command " .. code
end

-- The telegram's bytes start after the record's kind byte.
local function dissect_telegram(buffer, pinfo, tree)
    if buffer:len() < 1 + TELEGRAM_LENGTH then
        tree:add_proto_expert_info(experts.short)
        return
    end
    local telegram = buffer(1, TELEGRAM_LENGTH)
    local dest = telegram(1, 1)
    local src = telegram(2, 1)
    local cmd = telegram(3, 1)
    local data = telegram(4, 4)
    tree:add(fields.start, telegram(0, 1))
    tree:add(fields.dest, dest)
    tree:add(fields.src, src)
    tree:add(fields.cmd, cmd)
    tree:add(fields.data, data)
    local right = checksum_of(telegram:bytes())
    local item = tree:add(fields.checksum, telegram(8, 1))
    local info = string.format("%d → %d %s %s", src:uint(), dest:uint(), command_text(cmd:uint()),
        data:bytes():tohex(false, " "))
    if telegram(8, 1):uint() == right then
        tree:add(fields.checksum_status, telegram(8, 1), CHECKSUM_GOOD):set_generated()
    else
        item:append_text(string.format(" [wrong, should be 0x%02x]", right))
        tree:add(fields.checksum_status, telegram(8, 1), CHECKSUM_BAD):set_generated()
        item:add_proto_expert_info(experts.bad_checksum)
        info = info .. " [wrong checksum]"
    end
    pinfo.cols.src = tostring(src:uint())
    pinfo.cols.dst = tostring(dest:uint())
    pinfo.cols.info = info
end

local function dissect_noise(buffer, pinfo, tree)
    local length = buffer:len() - 1
    if length > 0 then
        tree:add(fields.noise, buffer(1, length)):add_proto_expert_info(experts.noise)
    else
        tree:add_proto_expert_info(experts.noise)
    end
    pinfo.cols.info = string.format("Noise, %d %s", length, length == 1 and "byte" or "bytes")
end

function ostrel.dissector(buffer, pinfo, root)
    if buffer:len() < 1 then
        return 0
    end
    pinfo.cols.protocol = "Ostrel"
    local tree = root:add(ostrel, buffer())
    local kind = buffer(0, 1):uint()
    tree:add(fields.kind, buffer(0, 1))
    if bit.band(kind, 0x7f) == KIND_TELEGRAM then
        dissect_telegram(buffer, pinfo, tree)
    else
        dissect_noise(buffer, pinfo, tree)
    end
    if bit.band(kind, 0x80) ~= 0 then
        tree:add(fields.collision, buffer(0, 1)):add_proto_expert_info(experts.collision)
        pinfo.cols.info:append(" [collision]")
    end
    return buffer:len()
end

DissectorTable.get("wtap_encap"):add(wtap_encaps.USER0, ostrel)
