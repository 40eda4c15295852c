// Card print forms come here.
