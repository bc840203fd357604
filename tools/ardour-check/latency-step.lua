ardour {
	["type"]    = "dsp",
	name        = "Latency Step",
	category    = "Utility",
	license     = "MIT",
	author      = "Lowtide host check",
	description = [[Passes audio and reports the latency set by its one control: a plug-in of Ardour's own kind that changes its latency, for reproducing host behaviour without Lowtide.]]
}

function dsp_ioconfig ()
	return { { audio_in = -1, audio_out = -1 } }
end

function dsp_params ()
	return { { ["type"] = "input", name = "Latency", min = 0, max = 16384, default = 8158, integer = true } }
end

local latency = 8158

function dsp_latency ()
	return latency
end

function dsp_run (ins, outs, n_samples)
	latency = math.floor (CtrlPorts:array ()[1])
	for c = 1, #outs do
		if ins[c] ~= outs[c] then
			ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples)
		end
	end
end
