-- Drives a headless Ardour session for the DAW tests (run by ardour7-lua on its dummy backend).
--
--   ardour7-lua ArdourSession.lua create <session folder> <name> <export folder> track=<name>:<plug-in>...
--   ardour7-lua ArdourSession.lua open   <session folder> <name> <export folder> <step>...
--
-- "create" makes a 48 kHz session with one stereo track for each track= argument, the named VST3
-- plug-in inserted first on it ("-" for none), and saves it. "open" loads the session and runs
-- the steps in order:
--   solo=<track>                    mute every other track
--   set=<track>:<index>:<value>     set a parameter of the track's first plug-in (Ardour's value)
--   wait=<seconds>                  let the engine run
--   export=<file>                   export the master bus over the session range (float WAV)
--   params=<track>                  print the parameters of the track's first plug-in
--   latency=<track>[:<as>]          print the latency Ardour uses for the plug-in and the track
--                                   (reported under the name <as> when given)
--   save                            save the session
-- Results go to standard output on lines starting with "VANTREL "; the last is "VANTREL done".

local exportPresetId = "5d0b51e6-4c4e-4c39-9d55-1a8c1f3e7a01"

local command, folder, name, exportFolder = arg[1], arg[2], arg[3], arg[4]

local function report (...)
	local parts = { "VANTREL" }
	for _, v in ipairs ({ ... }) do parts[#parts + 1] = tostring (v) end
	print (table.concat (parts, "\t"))
end

local function fail (message)
	report ("error", message)
	error (message)
end

local function split (text, separator)
	local parts = {}
	for part in string.gmatch (text, "([^" .. separator .. "]+)") do parts[#parts + 1] = part end
	return parts
end

local function route (trackName)
	local r = Session:route_by_name (trackName)
	if r:isnil () then fail ("no track " .. trackName) end
	return r
end

local function firstPlugin (trackName)
	local proc = route (trackName):nth_plugin (0)
	if proc:isnil () then fail ("no plug-in on " .. trackName) end
	return proc, proc:to_insert ():plugin (0)
end

local function printParameters (trackName)
	local proc, plugin = firstPlugin (trackName)
	report ("count", trackName, plugin:parameter_count ())
	for i = 0, plugin:parameter_count () - 1 do
		local _, t = plugin:get_parameter_descriptor (i, ARDOUR.ParameterDescriptor ())
		local d = t[2]
		local value = ARDOUR.LuaAPI.get_processor_param (proc, i)
		report ("param", trackName, i, plugin:parameter_label (i), value, d.lower, d.upper, d.normal,
		        d.toggled and 1 or 0, d.enumeration and 1 or 0, d.integer_step and 1 or 0,
		        plugin:parameter_is_input (i) and 1 or 0)
	end
end

local function exportMaster (fileName)
	local e = Session:simple_export ()
	e:set_range (Session:current_start_sample (), Session:current_end_sample ())
	e:set_folder (exportFolder)
	e:set_name (fileName)
	if not e:set_preset (exportPresetId) then fail ("export preset not found") end
	if not e:run_export () then fail ("export failed: " .. fileName) end
	report ("exported", fileName, Session:current_start_sample (), Session:current_end_sample ())
end

local steps = {
	solo = function (trackName)
		for r in Session:get_routes ():iter () do
			if not r:to_track ():isnil () then
				r:mute_control ():set_value (r:name () == trackName and 0 or 1, PBD.GroupControlDisposition.NoGroup)
			end
		end
	end,
	set = function (value)
		local p = split (value, ":")
		local proc = firstPlugin (p[1])
		if not ARDOUR.LuaAPI.set_processor_param (proc, tonumber (p[2]), tonumber (p[3])) then
			fail ("cannot set parameter " .. p[2] .. " on " .. p[1])
		end
	end,
	wait = function (value) sleep (tonumber (value)) end,
	export = exportMaster,
	params = printParameters,
	latency = function (value)
		local p = split (value, ":")
		local proc = firstPlugin (p[1])
		report ("latency", p[2] or p[1], proc:signal_latency (), route (p[1]):signal_latency ())
	end,
	save = function () Session:save_state ("", false, false, false, false, false) end,
}

if command == "create" then
	if create_session (folder, name, 48000) == nil then fail ("cannot create session " .. folder) end

	for i = 5, #arg do
		local key, value = string.match (arg[i], "^(%w+)=(.*)$")
		if key ~= "track" then fail ("unknown argument " .. arg[i]) end
		local p = split (value, ":")
		local tracks = Session:new_audio_track (2, 2, nil, 1, p[1], ARDOUR.PresentationInfo.max_order,
		                                        ARDOUR.TrackMode.Normal, true)
		if tracks:size () ~= 1 then fail ("cannot add track " .. p[1]) end
		if p[2] ~= "-" then
			local plugin = ARDOUR.LuaAPI.new_plugin (Session, p[2], ARDOUR.PluginType.VST3, "")
			if plugin:isnil () then fail ("Ardour does not know the VST3 plug-in " .. p[2]) end
			if tracks:front ():add_processor_by_index (plugin, 0, nil, true) ~= 0 then
				fail ("cannot insert " .. p[2] .. " on " .. p[1])
			end
		end
	end

	Session:save_state ("", false, false, false, false, false)
elseif command == "open" then
	if load_session (folder, name) == nil then fail ("cannot open session " .. folder) end

	for i = 5, #arg do
		local key, value = string.match (arg[i], "^(%w+)=?(.*)$")
		local step = steps[key]
		if step == nil then fail ("unknown step " .. arg[i]) end
		step (value)
	end
else
	fail ("unknown command " .. tostring (command))
end

close_session ()
report ("done")
