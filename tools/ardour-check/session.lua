-- The Ardour side of the host check, run by ardour7-lua with the dummy backend:
--
--   record  DIR NAME SECONDS              a new session at 44.1 kHz with one stereo track, "Clicks",
--                                         holding a take of SECONDS recorded from the dummy input
--   export  DIR NAME FORMAT SPEED OUT.wav  the plug-in (VST3 or LV2) inserted on the track, Speed
--                                         set, the session saved, its range exported to OUT.wav
--   reopen  DIR NAME OUT.wav              the saved session loaded again and exported once more
--   latency-step DIR NAME [SAMPLES]       Ardour's Lua plug-in "Latency Step" (latency-step.lua, in
--                                         the user's scripts folder) inserted on the track with its
--                                         latency at SAMPLES (default 8158), saved
--
-- Every action prints "check: key value" lines that run.sh reads.

local action, dir, name = arg[1], arg[2], arg[3]
local pluginName = "Veltrune Lowtide"
local speedLabel = "Speed Semitone"
-- Ardour's "WAV @ session-rate" preset with 32-bit float samples and no dither; its file is
-- written into the user's export folder by run.sh.
local exportPreset = "d6c1e6f2-8a44-4a3c-9d0e-4c7f3b1a5e10"

local function report (key, value) print ("check: " .. key .. " " .. tostring (value)) end

local function wait_seconds (s) ARDOUR.LuaAPI.usleep (math.floor (s * 1000000)) end

local function plugin_type (format)
	if format == "VST3" then return ARDOUR.PluginType.VST3 end
	if format == "LV2" then return ARDOUR.PluginType.LV2 end
	error ("unknown format " .. tostring (format))
end

-- The control of our parameter with this label: a control port in VST3, a property in LV2.
local function control_named (insert, label)
	for param in insert:to_automatable ():all_automatable_params ():iter () do
		local control = insert:to_automatable ():automation_control (param, false)
		if not control:isnil () and control:desc ().label == label then
			return control
		end
	end
	return nil
end

local function our_insert (track)
	local i = 0
	while true do
		local proc = track:nth_plugin (i)
		if proc:isnil () then return nil end
		if proc:display_name () == pluginName then return proc:to_insert () end
		i = i + 1
	end
end

-- Ardour hands VST3 parameters over normalised, LV2 ones in their own units.
local function speed_value (format, semitones)
	if format == "VST3" then return (semitones + 12) / 12 end
	return semitones
end

local function report_controls (insert)
	for _, label in ipairs ({ speedLabel, "Pitch Semitone", "Stretch Factor" }) do
		local control = control_named (insert, label)
		report ("control " .. label:gsub (" ", "_"), control and control:get_value () or "missing")
	end
	report ("latency", insert:signal_latency ())
end

local function export_range (session, out)
	local range = session:locations ():session_range_location ()
	local export = session:simple_export ()
	local folder, file = out:match ("^(.*)/([^/]+)%.wav$")
	export:set_folder (folder)
	export:set_name (file)
	export:set_range (range:start ():samples (), range:_end ():samples ())
	report ("preset", export:set_preset (exportPreset))
	report ("exported", export:run_export ())
end

AudioEngine:set_backend ("None (Dummy)", "", "")

if action == "record" then
	local session = create_session (dir, name, 44100)
	assert (session, "cannot create the session")
	local track = session:new_audio_track (2, 2, nil, 1, "Clicks", ARDOUR.PresentationInfo.max_order,
	                                       ARDOUR.TrackMode.Normal, true):front ()
	track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
	session:maybe_enable_record (false)
	session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	wait_seconds (tonumber (arg[4]))
	session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	wait_seconds (1)
	track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
	session:disable_record (false, false)
	-- A track still armed when the session is saved plays its input, not its take, while the
	-- transport prepares to roll: the pre-roll would carry silence instead of the take's start.
	wait_seconds (1)
	assert (track:rec_enable_control ():get_value () == 0, "the track is still armed")
	track:set_meter_point (ARDOUR.MeterPoint.MeterPostFader)
	-- The clicks start at the region's first sample: no fade may hide them.
	for region in track:playlist ():region_list ():iter () do
		region:to_audioregion ():set_fade_in_active (false)
		region:to_audioregion ():set_fade_out_active (false)
		report ("take", region:length ():samples ())
	end
	session:save_state ("", false, false, false, false, false)
	close_session ()
elseif action == "export" then
	local format, speed, out = arg[4], tonumber (arg[5]), arg[6]
	local session = load_session (dir, name)
	assert (session, "cannot load the session")
	local track = session:route_by_name ("Clicks")
	local proc = ARDOUR.LuaAPI.new_plugin (session, pluginName, plugin_type (format), "")
	assert (not proc:isnil (), "plug-in not found")
	track:add_processor_by_index (proc, 0, nil, true)
	local insert = proc:to_insert ()
	report ("inserted", format)
	report_controls (insert)
	control_named (insert, speedLabel):set_value (speed_value (format, speed), PBD.GroupControlDisposition.NoGroup)
	-- Let the latency change reach the host before it aligns the export with it.
	wait_seconds (0.5)
	report_controls (insert)
	session:save_state ("", false, false, false, false, false)
	export_range (session, out)
	close_session ()
elseif action == "reopen" then
	local out = arg[4]
	local session = load_session (dir, name)
	assert (session, "cannot load the session")
	wait_seconds (0.5)
	local insert = our_insert (session:route_by_name ("Clicks"))
	assert (insert, "plug-in missing after reopening")
	report_controls (insert)
	export_range (session, out)
	close_session ()
elseif action == "latency-step" then
	local session = load_session (dir, name)
	assert (session, "cannot load the session")
	local proc = ARDOUR.LuaAPI.new_luaproc (session, "Latency Step")
	assert (not proc:isnil (), "Latency Step not found")
	session:route_by_name ("Clicks"):add_processor_by_index (proc, 0, nil, true)
	if arg[4] then
		proc:to_insert ():to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, 0), false)
			:set_value (tonumber (arg[4]), PBD.GroupControlDisposition.NoGroup)
	end
	-- The plug-in reports its latency once it has run.
	wait_seconds (0.5)
	report ("inserted", "Latency Step")
	report ("latency", proc:to_insert ():signal_latency ())
	session:save_state ("", false, false, false, false, false)
	close_session ()
else
	error ("unknown action " .. tostring (action))
end
